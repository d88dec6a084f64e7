#include "DayRecords.h"

#include "Clock.h"
#include "Files.h"

#include <QDir>

DayRecords::DayRecords(Clock& clock, QString dataDir)
    : clock_(clock), dataDir_(std::move(dataDir)), day_(clock.now().date())
{
}

QString DayRecords::dayFilePath(const QDate& date) const
{
    return QDir(dataDir_).filePath(DayFile::fileName(date));
}

void DayRecords::InitDefault()
{
    lists.NextNumber = 1;
    lists.clearLists();
    day_ = clock_.now().date();
}

void DayRecords::LoadNum()
{
    day_ = clock_.now().date();
    QByteArray bytes;
    if (Files::read(dayFilePath(day_), &bytes) == Files::ReadResult::Missing) {
        cmdReset_Click();
        return;
    }
    // An unreadable file reads as empty: no stamp, so a fresh day.
    if (!DayFile::decode(bytes, DayFile::dayStamp(day_), lists, locks))
        cmdReset_Click();
}

bool DayRecords::SaveNum()
{
    if (!pendingPath_.isEmpty()) {
        if (pendingPath_ == dayFilePath(day_) || Files::writeAtomic(pendingPath_, pendingBytes_)) {
            pendingPath_.clear();
            pendingBytes_.clear();
        }
    }
    return Files::writeAtomic(dayFilePath(day_), DayFile::encode(lists, locks, day_));
}

void DayRecords::cmdReset_Click()
{
    const QDate today = clock_.now().date();
    if (day_ != today) {
        const QString path = dayFilePath(day_);
        QByteArray bytes = DayFile::encode(lists, locks, day_);
        if (!Files::writeAtomic(path, bytes)) {
            pendingPath_ = path;
            pendingBytes_ = std::move(bytes);
        }
    }
    lists.clearLists();
    lists.NextNumber = 1;
    day_ = today;
    AutoPrintDone = false;
    TimePlayed.fill(false);
    if (showStartNumberDialog)
        showStartNumberDialog();
}

void DayRecords::onCountTick()
{
    for (int k = 1; k <= DayLists::Keys; ++k) {
        const NumList& list = lists.KeyNums[k];
        WaitCount[k] = static_cast<qint16>(list.countWithStatus(NumList::Waiting));
        DoneCount[k] = static_cast<qint16>(list.countWithStatus(NumList::Closed));
    }
    ClosedTotal = 0;
    for (int c = 1; c <= DayLists::Counters; ++c) {
        ClosedCount[c] = lists.TableNums[c].countWithStatus(NumList::Closed);
        ClosedTotal += ClosedCount[c];
    }
}

void DayRecords::onSaveTick(std::array<quint8, 16>& NoReplyCount)
{
    for (int c = 1; c <= DayLists::Counters; ++c) {
        if (NoReplyCount[c] >= 2)
            NoReplyCount[c] = 0;
    }
    SaveNum();
}

void DayRecords::onClockTick()
{
    if (clock_.now().date() != day_)
        cmdReset_Click();
}

void DayRecords::setStartNumber(int number)
{
    if (number < 1 || number > NumList::Slots)
        return;
    lists.NextNumber = static_cast<qint16>(number);
    for (int k = 1; k <= DayLists::Keys; ++k) {
        NumList& list = lists.KeyNums[k];
        // Tickets issued while the dialog was open keep their slots.
        const int used = list.highestUsedSlot();
        const int next = number > used ? number : used + 1;
        list.NextIdx = static_cast<qint16>(next > NumList::Slots ? 1 : next);
    }
}
