#pragma once
#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// The ticket titles and print modes: four title lines (TCVN3 bytes, as typed) and
// the two switches that choose how tickets are printed. The values of the switches
// are those of a check box: 0 clear, 1 ticked, 2 greyed.
struct TicketTitles {
    static constexpr const char* FileName = "title.txt";
    static constexpr int Lines = 4; // header 1, header 2, footer 1, footer 2

    std::array<QByteArray, Lines> txtTitle;
    int chkPrint = 0; // not 0: the bus printer prints its stored layout
    int chkLPT = 0;   // 1: every ticket goes to the parallel port

    // Only the value 1 ticks the parallel port; a greyed box counts as not ticked.
    bool printsOnLpt() const { return chkLPT == 1; }
    bool printsInRom() const { return chkPrint != 0; }

    // title.txt: six quoted values with CR LF: the four titles, chkPrint, chkLPT.
    // Reads what the bytes hold, in order; a value a check box does not take
    // leaves it clear.
    void LoadTitle(const QByteArray& bytes);
    QByteArray SaveTitle() const;
};

// The titles as the console uses them: created on first use, which reads
// title.txt; the dialog edits the live values; the file is written only by the
// dialog's "&OK"; closing the dialog drops the values, so the next use reads the
// file again.
class TitleStore {
public:
    // A title file is small; anything past this is not read.
    static constexpr qint64 ReadLimit = 64 * 1024;

    explicit TitleStore(QString dataDir) : dir_(std::move(dataDir)) {}

    TicketTitles& titles();
    // The same, for a dialog that keeps the values alive while it is open.
    std::shared_ptr<TicketTitles> titlesShared();
    bool isLoaded() const { return bool(titles_); }
    // The dialog closed: the values are dropped.
    void close() { titles_.reset(); }
    // Writes the live values over title.txt, atomically; false leaves the old file.
    bool SaveTitle();

    QString filePath() const;

private:
    QString dir_;
    std::shared_ptr<TicketTitles> titles_;
};
