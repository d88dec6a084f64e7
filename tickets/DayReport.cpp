#include "DayReport.h"

#include <cstring>

namespace DayReport {

bool isListed(const CounterLists::Slot& slot)
{
    const char* n = slot.Num;
    if (std::memcmp(n, "0000", CounterLists::NumWidth) == 0)
        return false;
    for (int i = 0; i < CounterLists::NumWidth; ++i) {
        if (n[i] != ' ')
            return true;
    }
    return false;
}

QByteArray ServedEntry(const CounterLists::Slot& slot)
{
    QByteArray e;
    e.reserve(33);
    e.append(slot.Num, CounterLists::NumWidth);
    e.append("--");
    e.append(slot.TimeStamp, CounterLists::TimeStampWidth);
    e.append("---");
    e.append(slot.Duration, CounterLists::DurationWidth);
    const qsizetype nul = e.indexOf('\0');
    if (nul >= 0)
        e.truncate(nul);
    return e;
}

QList<QByteArray> Entries(const CounterLists& lists, int counter)
{
    QList<QByteArray> out;
    if (counter < 1 || counter > CounterLists::Counters)
        return out;
    for (int j = 1; j <= CounterLists::Slots; ++j) {
        const CounterLists::Slot s = lists.slot(counter, j);
        if (isListed(s))
            out.append(ServedEntry(s));
    }
    return out;
}

QByteArray TableReport(int counter, const QList<QByteArray>& entries)
{
    QByteArray out = "| Table " + QByteArray::number(counter) + " : " + QByteArray::number(entries.size()) + "\r\n";
    out += "| ";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        out += entries[i];
        out += ';';
        if ((i + 1) % 6 == 0)
            out += "\r\n| ";
    }
    out += " |\r\n";
    out += "\x1d\x56\x42\x05\r\n"; // feed and partial cut
    return out;
}

} // namespace DayReport
