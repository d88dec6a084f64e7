#pragma once
#include <QByteArray>
#include <array>

// The floor text of each counter 1 to 44 (the dialog shows 1 to 15; the others are
// kept and stored all the same). Stored in stair.txt as one quoted line of 44 fields of
// two characters, each text right-aligned with blanks; a loaded floor keeps those
// blanks, so "1" comes back as " 1".
class FloorTable {
public:
    static constexpr int kCounters = 44;
    static constexpr int kShownCounters = 15;
    // A floor box takes at most this many characters: the file keeps only two.
    static constexpr int kMaxFloorLength = 2;
    // The most stair.txt can hold: one line of 88 characters, with ample room.
    static constexpr qint64 kMaxFileBytes = 4 * 1024;

    // Loads stair.txt into a freshly created model. A short text leaves the boxes past
    // its end short or empty. Never fails.
    void load(const QByteArray& file);
    QByteArray save() const;

    // txtStair(n): the floor text of counter n, 1..44, as typed or as loaded. Empty for
    // any other n.
    QByteArray txtStair(int n) const;
    // Refused (false) for n outside 1..44 or a text the file cannot hold (longer than
    // two characters, a double quote, a line break).
    bool setTxtStair(int n, const QByteArray& text);

private:
    std::array<QByteArray, kCounters> floors_;
};
