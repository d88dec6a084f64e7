#pragma once
#include "DayFile.h"
#include "DayLists.h"

#include <QDate>
#include <QDateTime>

// Two full days that differ in every list, which the save-loop helper writes in
// turn, so a torn file cannot pass for either.
inline const QDateTime SaveLoopNow(QDate(2014, 5, 13), QTime(10, 0));

inline void FillSaveLoopState(DayLists& d, KeyLocks& locks, int which)
{
    const char digit = which ? '2' : '1';
    d.NextNumber = which ? 2222 : 1111;
    auto fill = [&](NumList& list) {
        list.NextIdx = which ? 999 : 1;
        for (int j = 1; j <= NumList::Slots; ++j) {
            list.setNum(j, QByteArray(4, digit));
            list.setStatus(j, which ? NumList::Waiting : NumList::Closed);
            list.setTimeStamp(j, QByteArray(20, digit));
            list.setDuration(j, QByteArray(4, digit));
        }
    };
    for (int k = 1; k <= DayLists::Keys; ++k)
        fill(d.KeyNums[k]);
    for (int c = 1; c <= DayLists::Counters; ++c)
        fill(d.TableNums[c]);
    locks.chkLock.fill(quint8(which));
    locks.optLock = quint8(which);
}
