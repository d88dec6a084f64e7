#pragma once
#include "CounterLists.h"

#include <QByteArray>
#include <QList>

// The day view's rows and the daily report's texts, built from the counters' lists.
namespace DayReport {

// Listed: a slot whose number is neither "0000" nor four blanks, whatever its state.
bool isListed(const CounterLists::Slot& slot);

// One list entry: number, "--", call time stamp, "---", duration, each field as
// the slot holds it (33 bytes), ending at the first byte of code 0 as the list
// shows it, so a slot never called reads as its number and "--".
QByteArray ServedEntry(const CounterLists::Slot& slot);

// The entries of one counter's list in slot order; none for a counter outside 1..15.
QList<QByteArray> Entries(const CounterLists& lists, int counter);

// The printout of counter `counter` with these entries: a title line, the entries
// six to a line each closed by ";", a closing " |" and the feed-and-cut codes.
QByteArray TableReport(int counter, const QList<QByteArray>& entries);

} // namespace DayReport
