#include "DayRecords.h"
#include "Files.h"
#include "SimPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The day records on virtual time in an empty data folder, started as the main
// window starts them, with the three timers running as the window runs them.
class DayRecordsTest : public ::testing::Test {
protected:
    void start(QDateTime at)
    {
        sim.simClock().wallAtZero = at;
        sim.simClock().nowMs = 0;
        day = std::make_unique<DayRecords>(sim.clock(), sim.fileWriter(), dir.path());
        day->showStartNumberDialog = [this] { ++dialogsShown; };
        day->InitDefault();
        day->LoadNum();
    }
    void runTimers()
    {
        countTimer = sim.createTimer();
        countTimer->onTimeout = [this] { day->onCountTick(); };
        countTimer->start(2000);
        clockTimer = sim.createTimer();
        clockTimer->onTimeout = [this] { day->onClockTick(); };
        clockTimer->start(5000);
        saveTimer = sim.createTimer();
        saveTimer->onTimeout = [this] { day->onSaveTick(noReply); };
        saveTimer->start(50000);
    }
    // A save as the exit makes it: handed over, then waited for; true when written.
    bool saveNow()
    {
        day->SaveNum();
        return day->finishSaves(0);
    }
    QString path(QDate d) const { return QDir(dir.path()).filePath(DayFile::fileName(d)); }
    void TearDown() override { Files::failWritesAfterBytesForTesting(-1); }

    QTemporaryDir dir;
    SimPlatform sim;
    std::unique_ptr<DayRecords> day;
    std::unique_ptr<Timer> countTimer, clockTimer, saveTimer;
    std::array<quint8, 16> noReply{};
    int dialogsShown = 0;
};

const QDate May13(2014, 5, 13);

} // namespace

TEST_F(DayRecordsTest, StartWithoutFileIsAFreshDayWithTheDialog)
{
    start(QDateTime(May13, QTime(8, 0)));
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(day->lists.NextNumber, 1);
    EXPECT_EQ(day->lists.FirstWaitingInKey(1), 0);
    EXPECT_EQ(day->day(), May13);
}

TEST_F(DayRecordsTest, RestartTheSameDayBringsEverythingBack)
{
    start(QDateTime(May13, QTime(8, 0)));
    day->lists.NextNumber = 42;
    day->lists.AddTicketToKey(2, "2041");
    day->lists.MoveTicketToCounter(2, 5);
    day->lists.TableNums[5].setTimeStamp(1, "08:01:00    13/05/14");
    day->locks.chkLock[4] = 1;
    day->locks.optLock = 1;
    ASSERT_TRUE(saveNow());
    const QByteArray saved = readAll(path(May13));

    start(QDateTime(May13, QTime(15, 0)));
    EXPECT_EQ(dialogsShown, 1); // only the first start had no file
    EXPECT_EQ(day->lists.NextNumber, 42);
    EXPECT_EQ(day->lists.TableNums[5].num(1), "2041");
    EXPECT_EQ(day->locks.chkLock[4], 1);
    ASSERT_TRUE(saveNow());
    EXPECT_EQ(readAll(path(May13)), saved);
}

TEST_F(DayRecordsTest, UnusableFilesStartAFreshDayButKeepTheLocks)
{
    struct Case { const char* what; QByteArray content; bool locksKept; };
    DayLists lists;
    lists.clearLists();
    lists.NextNumber = 9;
    KeyLocks locks;
    locks.chkLock[2] = 1;
    const QByteArray stale = DayFile::encode(lists, locks, May13.addDays(-1));
    const Case cases[] = {
        {"stamp of another day", stale, true},
        {"empty file", QByteArray(), false},
        {"cut before the stamp", stale.left(500000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogsShown = 0;
        ASSERT_TRUE(Files::writeAtomic(path(May13), c.content));
        start(QDateTime(May13, QTime(8, 0)));
        EXPECT_EQ(dialogsShown, 1);
        EXPECT_EQ(day->lists.NextNumber, 1);
        EXPECT_EQ(day->locks.chkLock[2], c.locksKept ? 1 : 0);
    }
}

TEST_F(DayRecordsTest, AFileThatDidNotLoadIsKeptAsideNotOverwritten)
{
    DayLists lists;
    lists.clearLists();
    lists.AddTicketToKey(1, "1001");
    const QByteArray today = DayFile::encode(lists, KeyLocks(), May13);
    const QByteArray stale = DayFile::encode(lists, KeyLocks(), May13.addDays(-1));
    struct Case {
        const char* what;
        QByteArray content; // a FIFO when null: a special file, writable, never readable
        QTime startAt;
        QDate fileDate;     // the date in the file's name
        bool folder = false; // a folder in the file's place: moved aside, the day still saved
    };
    const Case cases[] = {
        {"cut short", today.left(300000), QTime(8, 0), May13},
        {"stamp of another day", stale, QTime(8, 0), May13},
        {"larger than a day file can be", today + QByteArray(DayFile::MaxFileBytes, ' '), QTime(8, 0), May13},
        {"unreadable (a FIFO)", QByteArray(), QTime(8, 0), May13},
        {"the new date's file, met at the roll-over", stale, QTime(23, 59, 30), May13.addDays(1)},
        {"a folder of that name", QByteArray(), QTime(8, 0), May13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(dir.filePath(name));
        for (const QString& name : QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(dir.filePath(name)).removeRecursively();
        const QString file = path(c.fileDate);
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(file));
        else if (c.content.isNull())
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else
            ASSERT_TRUE(Files::writeAtomic(file, c.content));
        testing::internal::CaptureStderr();
        start(QDateTime(May13, c.startAt));
        runTimers();
        sim.advance(150000); // past midnight for the roll-over case, and three save ticks
        const std::string err = testing::internal::GetCapturedStderr();

        // The fresh day's file took the name; the old bytes sit beside it.
        DayLists back;
        KeyLocks locks;
        EXPECT_TRUE(DayFile::decode(readAll(file), DayFile::dayStamp(c.fileDate), back, locks));
        const QStringList aside = QDir(dir.path()).entryList({DayFile::fileName(c.fileDate) + ".*"},
                                                             QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_FALSE(aside[0].endsWith("num.txt"));
        if (c.folder)
            EXPECT_TRUE(QFileInfo(dir.filePath(aside[0])).isDir()) << "the folder itself was moved";
        else if (c.content.isNull())
            EXPECT_FALSE(QFileInfo(dir.filePath(aside[0])).isFile()) << "the FIFO itself was moved";
        else
            EXPECT_EQ(readAll(dir.filePath(aside[0])), c.content);
        // Said once, naming both files.
        EXPECT_NE(err.find(aside[0].toStdString()), std::string::npos) << err;
        EXPECT_EQ(err.find("ostrel:"), err.rfind("ostrel:")) << err;
    }
}

TEST_F(DayRecordsTest, ResetThenExitSavesTheClearedDay)
{
    start(QDateTime(May13, QTime(9, 0)));
    day->lists.AddTicketToKey(1, "1001");
    day->lists.NextNumber = 2;
    day->AutoPrintDone = true;
    day->TimePlayed = {true, true, true, true};
    day->cmdReset_Click();
    EXPECT_FALSE(day->AutoPrintDone);
    EXPECT_EQ(day->TimePlayed, (std::array<bool, 4>{}));
    ASSERT_TRUE(saveNow()); // the exit save
    start(QDateTime(May13, QTime(9, 1)));
    EXPECT_EQ(day->lists.FirstWaitingInKey(1), 0);
    EXPECT_EQ(day->lists.NextNumber, 1);
}

TEST_F(DayRecordsTest, MidnightSavesTheEndingDayThenResets)
{
    start(QDateTime(May13, QTime(23, 58, 2))); // clock ticks at 23:59:57, then 00:00:02
    runTimers();
    // A ticket in the last seconds of the day, after the last regular save.
    sim.schedule(117000, [this] { day->lists.AddTicketToKey(3, "3007"); });
    sim.advance(119000); // to 00:00:01
    EXPECT_EQ(day->day(), May13); // the clock tick of the new date is still to come
    sim.advance(5000);
    EXPECT_EQ(day->day(), May13.addDays(1));
    EXPECT_EQ(day->lists.FirstWaitingInKey(3), 0);
    EXPECT_EQ(dialogsShown, 2);

    // Yesterday's file holds the last ticket; today's file starts at the next save.
    DayLists back;
    KeyLocks locks;
    EXPECT_TRUE(DayFile::decode(readAll(path(May13)), DayFile::dayStamp(May13), back, locks));
    EXPECT_EQ(back.KeyNums[3].num(back.FirstWaitingInKey(3)), "3007");
    EXPECT_FALSE(QFile::exists(path(May13.addDays(1))));
    const QByteArray yesterday = readAll(path(May13));
    sim.advance(50000);
    EXPECT_TRUE(QFile::exists(path(May13.addDays(1))));
    EXPECT_EQ(readAll(path(May13)), yesterday);
}

TEST_F(DayRecordsTest, AMissedMidnightMinuteStillRollsOver)
{
    start(QDateTime(May13, QTime(23, 59, 50)));
    day->lists.AddTicketToKey(1, "1005");
    // The machine sleeps through minute 00:00; the next tick comes at 00:03.
    sim.simClock().nowMs = 190000;
    day->onClockTick();
    EXPECT_EQ(day->day(), May13.addDays(1));
    DayLists back;
    KeyLocks locks;
    EXPECT_TRUE(DayFile::decode(readAll(path(May13)), DayFile::dayStamp(May13), back, locks));
    EXPECT_NE(back.FirstWaitingInKey(1), 0);
}

TEST_F(DayRecordsTest, AFailedSaveLeavesTheOldFileAndIsTriedAgain)
{
    start(QDateTime(May13, QTime(10, 0)));
    ASSERT_TRUE(saveNow());
    const QByteArray before = readAll(path(May13));
    day->lists.AddTicketToKey(1, "1001");
    Files::failWritesAfterBytesForTesting(1000);
    EXPECT_FALSE(saveNow());
    EXPECT_EQ(readAll(path(May13)), before);
    Files::failWritesAfterBytesForTesting(-1);
    day->onSaveTick(noReply);
    DayLists back;
    KeyLocks locks;
    EXPECT_TRUE(DayFile::decode(readAll(path(May13)), DayFile::dayStamp(May13), back, locks));
    EXPECT_EQ(back.FirstWaitingInKey(1), 1);
}

TEST_F(DayRecordsTest, AFailedRollOverSaveIsRetriedIntoTheEndingDaysFile)
{
    start(QDateTime(May13, QTime(23, 59, 58)));
    day->lists.AddTicketToKey(1, "1005");
    sim.simClock().nowMs = 5000;
    Files::failWritesAfterBytesForTesting(10);
    day->onClockTick();
    EXPECT_EQ(day->day(), May13.addDays(1));
    EXPECT_FALSE(QFile::exists(path(May13)));
    Files::failWritesAfterBytesForTesting(-1);
    ASSERT_TRUE(saveNow());
    DayLists back;
    KeyLocks locks;
    EXPECT_TRUE(DayFile::decode(readAll(path(May13)), DayFile::dayStamp(May13), back, locks));
    EXPECT_NE(back.FirstWaitingInKey(1), 0);
    EXPECT_TRUE(QFile::exists(path(May13.addDays(1))));
}

TEST_F(DayRecordsTest, CountTickCountsWaitingTakenAndClosed)
{
    start(QDateTime(May13, QTime(10, 0)));
    DayLists& l = day->lists;
    for (const char* n : {"2001", "2002", "2003", "2004"})
        l.AddTicketToKey(2, n);
    ASSERT_EQ(l.MoveTicketToCounter(2, 6), 1);
    // Counter 6 finished four tickets and transferred one away; one is called.
    for (int j = 1; j <= 6; ++j)
        l.TableNums[6].setStatus(j, j == 6 ? NumList::Called : NumList::Closed);
    l.TableNums[9].setStatus(1, NumList::Closed);
    day->onCountTick();
    EXPECT_EQ(day->WaitCount[2], 3);
    EXPECT_EQ(day->DoneCount[2], 1);
    EXPECT_EQ(day->WaitCount[1], 0);
    EXPECT_EQ(day->ClosedCount[6], 5);
    EXPECT_EQ(day->ClosedTotal, 6);
}

TEST_F(DayRecordsTest, SaveTickPollsSilentCountersAgain)
{
    start(QDateTime(May13, QTime(10, 0)));
    noReply[1] = 1;
    noReply[2] = 2;
    noReply[15] = 9;
    day->onSaveTick(noReply);
    EXPECT_EQ(noReply[1], 1);
    EXPECT_EQ(noReply[2], 0);
    EXPECT_EQ(noReply[15], 0);
    EXPECT_TRUE(QFile::exists(path(May13)));
}

TEST_F(DayRecordsTest, StartNumberKeepsTicketsIssuedMeanwhile)
{
    start(QDateTime(May13, QTime(10, 0)));
    DayLists& l = day->lists;
    day->setStartNumber(500);
    EXPECT_EQ(l.NextNumber, 500);
    for (int k = 1; k <= DayLists::Keys; ++k)
        EXPECT_EQ(l.KeyNums[k].NextIdx, 500);

    // Three tickets while the dialog of a second reset is open: a lower start number
    // goes on after them, never handing 2002 out twice; a higher one counts.
    struct Case {
        int startNumber;
        int nextNumber;
    };
    for (const Case c : {Case{2, 4}, Case{3, 4}, Case{4, 4}, Case{7, 7}}) {
        SCOPED_TRACE(c.startNumber);
        day->cmdReset_Click();
        for (const char* n : {"2001", "2002", "2003"})
            l.AddTicketToKey(2, n);
        l.NextNumber = 4;
        day->setStartNumber(c.startNumber);
        EXPECT_EQ(l.NextNumber, c.nextNumber);
        EXPECT_EQ(l.KeyNums[2].NextIdx, c.nextNumber);
        EXPECT_EQ(l.KeyNums[1].NextIdx, c.nextNumber);
    }

    day->setStartNumber(1000); // out of range: nothing
    EXPECT_EQ(l.NextNumber, 7);
}

// Beside the 50-second save, the 1-second timer puts each change to the lists on
// disk within a second; a second without a change writes nothing, several changes
// in one second are one save, and a failed save is tried again a second later.
TEST_F(DayRecordsTest, ChangesAreOnDiskWithinASecondAtMostOneSaveASecond)
{
    start(QDateTime(May13, QTime(10, 0)));
    int writes = 0;
    Files::observeWritesForTesting([&](const QString&) { ++writes; });
    auto saveSoon = sim.createTimer();
    saveSoon->onTimeout = [this] { day->saveIfChanged(); };
    saveSoon->start(1000);
    sim.advance(1000);
    EXPECT_EQ(writes, 1) << "the fresh day";
    sim.advance(5000);
    EXPECT_EQ(writes, 1) << "nothing changed";

    DayLists& l = day->lists;
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"issued", [&] { l.AddTicketToKey(1, "1001"); ++l.NextNumber; }},
        {"taken and called", [&] { l.MoveTicketToCounter(1, 3); l.TableNums[3].setStatus(1, NumList::Called); }},
        {"transferred", [&] { l.TableNums[3].setStatus(1, NumList::Closed); l.AddTicketToCounter(5, "1001"); }},
        {"finished", [&] { l.TableNums[5].setStatus(1, NumList::Closed); l.TableNums[5].setDuration(1, "  42"); }},
        {"locked", [&] { day->locks.chkLock[2] = 1; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = writes;
        sim.scheduleIn(300, c.change);
        sim.advance(1000);
        EXPECT_EQ(writes, before + 1);
        EXPECT_EQ(readAll(path(May13)), DayFile::encode(l, day->locks, May13));
    }

    // A failed save is tried again at the next tick, with no further change.
    l.AddTicketToKey(2, "2002");
    Files::failWritesAfterBytesForTesting(10);
    sim.advance(1000);
    EXPECT_NE(readAll(path(May13)), DayFile::encode(l, day->locks, May13));
    Files::failWritesAfterBytesForTesting(-1);
    sim.advance(1000);
    EXPECT_EQ(readAll(path(May13)), DayFile::encode(l, day->locks, May13));

    // The same when the failure comes back later, from a disk that was slow: the
    // bytes handed over are not what the file holds, and go again a second later.
    l.AddTicketToKey(2, "2003");
    sim.simWriter().hang();
    sim.advance(1000);
    Files::failWritesAfterBytesForTesting(10);
    testing::internal::CaptureStderr();
    sim.simWriter().release();
    testing::internal::GetCapturedStderr();
    Files::failWritesAfterBytesForTesting(-1);
    EXPECT_NE(readAll(path(May13)), DayFile::encode(l, day->locks, May13));
    sim.advance(1000);
    EXPECT_EQ(readAll(path(May13)), DayFile::encode(l, day->locks, May13));

    // A restart that loaded the file writes nothing until something changes.
    const int beforeRestart = writes;
    start(QDateTime(May13, QTime(10, 5)));
    saveSoon->onTimeout = [this] { day->saveIfChanged(); };
    saveSoon->start(1000);
    sim.advance(3000);
    EXPECT_EQ(writes, beforeRestart);
    Files::observeWritesForTesting(nullptr);
}
