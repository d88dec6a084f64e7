#include "DayRecords.h"

#include "Clock.h"
#include "FileWriter.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

DayRecords::DayRecords(Clock& clock, FileWriter& writer, QString dataDir)
    : clock_(clock), writer_(writer), dataDir_(std::move(dataDir)), day_(clock.now().date())
{
}

DayRecords::~DayRecords()
{
    *alive_ = false;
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
        saves_[path] = FileSave{bytes, 0, FileSave::Written};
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

void DayRecords::save(const QString& path, const QByteArray& bytes)
{
    const quint64 handed = ++savesHanded_;
    FileSave& s = saves_[path];
    s = FileSave{bytes, handed, FileSave::Writing};
    if (!mayReplace(path)) {
        Files::reportSaveFailure(path, QStringLiteral("the file there, which did not load, could not be kept aside: ")
                                           + QString::fromLocal8Bit(std::strerror(errno)));
        s.state = FileSave::Failed;
        return;
    }
    writer_.write(path, bytes, [this, alive = alive_, path, handed](bool written) {
        if (*alive)
            saved(path, handed, written);
    });
}

void DayRecords::saved(const QString& path, quint64 handed, bool written)
{
    const auto it = saves_.find(path);
    // A newer save of the file is on its way: its outcome is the one that counts.
    if (it == saves_.end() || it->handed != handed)
        return;
    it->state = written ? FileSave::Written : FileSave::Failed;
    // An ending day's file is done with once written.
    if (written && path != dayFilePath(day_))
        saves_.erase(it);
}

void DayRecords::retryFailedSaves()
{
    const QString today = dayFilePath(day_);
    QList<std::pair<QString, QByteArray>> failed;
    for (auto it = saves_.begin(); it != saves_.end();) {
        if (it.key() != today && it->state == FileSave::Written) {
            it = saves_.erase(it);
            continue;
        }
        if (it.key() != today && it->state == FileSave::Failed)
            failed.append({it.key(), it->bytes});
        ++it;
    }
    for (const auto& [path, bytes] : failed)
        save(path, bytes);
}

void DayRecords::SaveNum()
{
    retryFailedSaves();
    save(dayFilePath(day_), DayFile::encode(lists, locks, day_));
}

void DayRecords::saveIfChanged()
{
    retryFailedSaves();
    const QString path = dayFilePath(day_);
    QByteArray bytes = DayFile::encode(lists, locks, day_);
    // What is written or on its way need not go again; what failed must.
    const auto it = saves_.constFind(path);
    if (it != saves_.cend() && it->state != FileSave::Failed && it->bytes == bytes)
        return;
    save(path, bytes);
}

bool DayRecords::finishSaves(qint64 timeoutMs)
{
    QString busy;
    if (!writer_.finish(timeoutMs, &busy)) {
        std::fprintf(stderr, "ostrel: could not save %s: its write did not finish within %lld s; the file keeps "
                             "its last complete contents\n",
                     qPrintable(QDir::toNativeSeparators(busy)), static_cast<long long>(timeoutMs / 1000));
        std::fflush(stderr);
    }
    const auto it = saves_.constFind(dayFilePath(day_));
    return it != saves_.cend() && it->state == FileSave::Written;
}

void DayRecords::cmdReset_Click()
{
    const QDate today = clock_.now().date();
    // The ending day's last save goes to the writer before the new day's first.
    if (day_ != today)
        save(dayFilePath(day_), DayFile::encode(lists, locks, day_));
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
