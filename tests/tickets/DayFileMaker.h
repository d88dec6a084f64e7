#pragma once
#include "DayFile.h"
#include "DayLists.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <array>
#include <memory>

// Day files written by the console's own codec, with a chosen number of tickets in
// each counter's list (called and closed in turn, with call times).
inline QByteArray makeDayFile(const std::array<int, 16>& perCounter, const QDate& stampDay = QDate(2026, 5, 13))
{
    auto day = std::make_unique<DayLists>();
    day->clearLists();
    day->NextNumber = 1234;
    for (int c = 1; c <= DayLists::Counters; ++c) {
        NumList& list = day->TableNums[c];
        for (int j = 1; j <= perCounter[c] && j <= NumList::Slots; ++j) {
            list.setNum(j, QByteArray::number(1000 + j % 9000));
            list.setStatus(j, quint8(j % 2 ? NumList::Closed : NumList::Called));
            list.setTimeStamp(j, "09:15:02    13/05/14");
            list.setDuration(j, "0120");
        }
    }
    for (int k = 1; k <= DayLists::Keys; ++k)
        day->KeyNums[k].append("1001"); // key lists are not counted
    return DayFile::encode(*day, KeyLocks(), stampDay);
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
