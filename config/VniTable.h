#pragma once
#include <QByteArray>
#include <QString>

#include <array>

// The display-code table of the message board: for each display code 28 to 255 the
// VNI character sequence it stands for (normally one or two 8-bit characters).
class VniCodeTable {
public:
    static constexpr int kFirstCode = 28;
    static constexpr int kLastCode = 255;
    static constexpr int kEntries = kLastCode - kFirstCode + 1; // 228 lines at most
    static constexpr const char* kFileName = "VNICode.mdx";
    // A real table is a few hundred bytes; anything past this is not a table, and
    // refusing it keeps a huge or endless file from costing memory.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    // The entry of a display code; empty until a line filled it, and for a code
    // outside 28..255.
    QByteArray entry(int code) const;
    void clear() { entries_.fill(QByteArray()); }

    // Fills the table from the file's bytes: line n is the entry of code 27 + n.
    // Lines end at CR LF (a lone CR or LF ends one too); a last line without its end
    // counts. False when the bytes hold more lines than there are codes.
    bool parse(const QByteArray& file);

private:
    std::array<QByteArray, kEntries> entries_;
};

// Reads VNICode.mdx of the data folder into the table. The file is only ever opened
// for reading; a missing one is created empty (the table stays empty). False on any
// failure: the file cannot be created or read, is too large, or has a 229th line.
bool LoadVniTable(const QString& dataDir, VniCodeTable& VniTable);
