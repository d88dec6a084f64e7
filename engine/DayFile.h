#pragma once
#include "mEnum.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>

class DayLists;

// The key locks of the main window, kept with the day: a locked key issues no
// tickets; "Set / Reset" keeps the locks when the window is activated.
struct KeyLocks {
    static constexpr int Count = 18;
    std::array<quint8, Count + 1> chkLock{}; // 1..18, each 0 or 1
    quint8 optLock = 0;
};

// The day file: one per day in the data folder, 81 quoted lines with CR LF:
// the running number, the 6 key lists, the 15 counter lists, a day stamp and the
// key locks. The count views read the same files.
namespace DayFile {

// The most a day file can hold: 527,906 bytes as written, with room for other line
// ends and padding. A larger file is damaged and is not read beyond this. The
// counts read the same files, so both take the one bound.
constexpr qint64 MaxFileBytes = mEnum::MaxFileBytes;

// "yyMMddnum.txt", e.g. 140513num.txt for 13 May 2014.
QString fileName(const QDate& date);
// month * 31 + day of the month.
int dayStamp(const QDate& date);

// The whole file for the lists as they stand, stamped with the given day. A ticket
// still being printed is written as waiting.
QByteArray encode(const DayLists& lists, const KeyLocks& locks, const QDate& day);

// Reads a day file's values into the lists and locks, in file order. A missing
// line, a short line or a value that does not read (a next slot outside 1..999,
// a status outside 0..4, a lock that is not 0 or 1) leaves that value as it was.
// Returns whether the file's day stamp reads and equals expectedStamp.
bool decode(const QByteArray& bytes, int expectedStamp, DayLists& lists, KeyLocks& locks);

} // namespace DayFile
