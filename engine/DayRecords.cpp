#include "DayRecords.h"

#include "Clock.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    const QString path = dayFilePath(day_);
    QByteArray bytes;
    const Files::ReadResult result = Files::read(path, &bytes, DayFile::MaxFileBytes);
    if (result == Files::ReadResult::Missing) {
        ownPaths_.insert(path);
        cmdReset_Click();
        return;
    }
    // An unreadable or oversized file is not read at all; either way a file that
    // is not today's day file starts a fresh day and stays on disk (mayReplace).
    if (result == Files::ReadResult::Ok && DayFile::decode(bytes, DayFile::dayStamp(day_), lists, locks)) {
        ownPaths_.insert(path);
        lastSavedPath_ = path;
        lastSavedBytes_ = bytes;
        return;
    }
    cmdReset_Click();
}

bool DayRecords::mayReplace(const QString& path)
{
    if (ownPaths_.contains(path))
        return true;
    QString aside;
    if (!Files::keepAside(path, clock_.now(), &aside))
        return false;
    if (!aside.isEmpty())
        std::fprintf(stderr, "ostrel: %s could not be loaded as its day's file; kept it as %s and started the day afresh\n",
                     qPrintable(QFileInfo(path).fileName()), qPrintable(QFileInfo(aside).fileName()));
    ownPaths_.insert(path);
    return true;
}

bool DayRecords::writeDayFile(const QString& path, const QByteArray& bytes)
{
    if (!mayReplace(path)) {
        Files::reportSaveFailure(path, QStringLiteral("the file there, which did not load, could not be kept aside: ")
                                           + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!Files::writeAtomic(path, bytes))
        return false;
    lastSavedPath_ = path;
    lastSavedBytes_ = bytes;
    return true;
}

bool DayRecords::SaveNum()
{
    return save(DayFile::encode(lists, locks, day_));
}

bool DayRecords::save(const QByteArray& bytes)
{
    if (!pendingPath_.isEmpty()) {
        if (pendingPath_ == dayFilePath(day_) || writeDayFile(pendingPath_, pendingBytes_)) {
            pendingPath_.clear();
            pendingBytes_.clear();
        }
    }
    return writeDayFile(dayFilePath(day_), bytes);
}

void DayRecords::saveIfChanged()
{
    QByteArray bytes = DayFile::encode(lists, locks, day_);
    if (pendingPath_.isEmpty() && dayFilePath(day_) == lastSavedPath_ && bytes == lastSavedBytes_)
        return;
    save(bytes);
}

void DayRecords::cmdReset_Click()
{
    const QDate today = clock_.now().date();
    if (day_ != today) {
        const QString path = dayFilePath(day_);
        QByteArray bytes = DayFile::encode(lists, locks, day_);
        if (!writeDayFile(path, bytes)) {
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
    // Tickets issued while the dialog was open keep their numbers: a start number
    // below them would hand the same numbers out a second time.
    const int start = qMax(number, int(lists.NextNumber));
    lists.NextNumber = static_cast<qint16>(start);
    for (int k = 1; k <= DayLists::Keys; ++k) {
        NumList& list = lists.KeyNums[k];
        // They keep their slots too, also those still printing, whose slots are not
        // marked waiting yet.
        const int used = qMax(list.highestUsedSlot(), lists.highestPrintingSlot(k));
        const int next = start > used ? start : used + 1;
        list.NextIdx = static_cast<qint16>(next > NumList::Slots ? 1 : next);
    }
}
