#include "Console.h"
#include "Files.h"
#include "DailyReport.h"
#include "DayFile.h"
#include "SimPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The day view as the clock timer sees it: a report time and a print step that
// records when it ran and whether the clock timer was stopped meanwhile.
class FakeReport : public DailyReport {
public:
    explicit FakeReport(Console& c, SimPlatform& s) : console(c), sim(s) {}
    QByteArray txtPrint() override { return time; }
    bool cmdPrint_Click() override
    {
        printedAt << sim.clock().now().time().toString("hh:mm:ss");
        timerActive.push_back(console.tmrTime->isActive());
        // Printing waits on the bus: the other timers run meanwhile.
        sim.advance(300);
        return !fail;
    }
    Console& console;
    SimPlatform& sim;
    QByteArray time;
    bool fail = false;
    QStringList printedAt;
    std::vector<bool> timerActive;
};

class ClockTimer : public ::testing::Test {
protected:
    // A console started at `at`, as start-up starts it (load step included).
    // Each start is a new run of the program: a platform of its own.
    void start(QTime at, QDate date = QDate(2026, 12, 14))
    {
        console.reset();
        simPtr = std::make_unique<SimPlatform>();
        sim().simClock().wallAtZero = QDateTime(date, at);
        console = std::make_unique<Console>(sim(), dir.path());
        console->day.showStartNumberDialog = [this] {
            resets << sim().clock().now().toString("dd hh:mm:ss");
        };
        console->Form_Load();
        resets.clear();
    }
    // A scheduled sound at `time` (the On Time slot); its file exists.
    QString scheduleSound(const QByteArray& time)
    {
        const QString wave = QDir(dir.path()).filePath("on.wav");
        QFile f(wave);
        f.open(QIODevice::WriteOnly);
        f.write("RIFF");
        f.close();
        console->serviceHours.hours().setTxtBeginTime(1, time);
        console->serviceHours.hours().setPlayFile(2, QFile::encodeName(wave));
        return wave;
    }
    int plays() { return sim().simAudio().played.size(); }

    QTemporaryDir dir;
    std::unique_ptr<SimPlatform> simPtr = std::make_unique<SimPlatform>();
    SimPlatform& sim() { return *simPtr; }
    std::unique_ptr<Console> console;
    QStringList resets;
};

} // namespace

TEST_F(ClockTimer, MidnightResetRunsOnceInMinuteZero)
{
    start(QTime(23, 59, 50));
    sim().advance(3 * 60 * 1000);
    EXPECT_EQ(resets, QStringList{"15 00:00:00"});
    EXPECT_TRUE(console->MidnightArmed) << "armed again after minute 00:00";
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(DayFile::fileName(QDate(2026, 12, 14)))))
        << "the ending day keeps its file";
}

TEST_F(ClockTimer, StartUpDuringMinuteZeroResetsAtTheFirstTick)
{
    start(QTime(0, 0, 20));
    sim().advance(60 * 1000);
    EXPECT_EQ(resets, QStringList{"14 00:00:25"});
}

TEST_F(ClockTimer, NewDateWithoutATickInMinuteZeroStillResets)
{
    start(QTime(23, 59, 40));
    sim().advance(10 * 1000);
    // The machine sleeps across midnight: the next tick comes at 00:03.
    sim().simClock().wallAtZero = sim().simClock().wallAtZero.addSecs(190);
    sim().advance(60 * 1000);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_TRUE(resets[0].startsWith("15 00:03:")) << resets[0].toStdString();
}

TEST_F(ClockTimer, DailyReportAndScheduledSounds)
{
    struct Case {
        const char* reportTime; // null: no day view wired
        bool fail;
        int prints;
        int sounds;
    };
    const Case cases[] = {
        {nullptr, false, 0, 1}, // as today: the sound plays on its own time
        {"18:30", false, 1, 1},
        {"18:30:45", false, 1, 1},
        {"00:00", false, 0, 0}, // 00:00 switches off the report and the sounds
        {"0:00", false, 0, 0},
        {"", false, 0, 0},      // an emptied box as well
        {"soon", false, 0, 0},
        {"18:31", false, 1, 1},
        {"18:30", true, 12, 0}, // failing partway: every tick of the minute tries again
    };
    for (const Case& c : cases) {
        sim().simAudio().played.clear();
        start(QTime(18, 29, 50));
        scheduleSound("18:30");
        FakeReport report(*console, sim());
        console->dailyReport = nullptr; // as before the day view existed, unless the case gives one
        if (c.reportTime) {
            report.time = c.reportTime;
            report.fail = c.fail;
            console->dailyReport = &report;
        }
        sim().advance(3 * 60 * 1000);
        const std::string what = c.reportTime ? c.reportTime : "(none)";
        EXPECT_EQ(report.printedAt.size(), c.prints) << what;
        EXPECT_EQ(plays(), c.sounds) << what;
        for (const QString& at : report.printedAt)
            EXPECT_TRUE(at.startsWith(c.reportTime && QByteArray(c.reportTime) == "18:31" ? "18:31" : "18:30"))
                << what << " printed at " << at.toStdString();
        for (bool active : report.timerActive)
            EXPECT_FALSE(active) << "the clock timer is stopped during its own tick";
        EXPECT_TRUE(console->tmrTime->isActive());
    }
}

TEST_F(ClockTimer, ReportPrintsAgainAfterARestartAndAfterADayReset)
{
    start(QTime(18, 30, 2));
    FakeReport first(*console, sim());
    first.time = "18:30";
    console->dailyReport = &first;
    sim().advance(15 * 1000);
    EXPECT_EQ(first.printedAt, QStringList{"18:30:07"});

    // Restart at 18:30:20: the flag starts clear.
    start(QTime(18, 30, 20));
    FakeReport second(*console, sim());
    second.time = "18:30";
    console->dailyReport = &second;
    sim().advance(15 * 1000);
    EXPECT_EQ(second.printedAt.size(), 1);
    // The operator's reset clears it too.
    console->day.cmdReset_Click();
    sim().advance(10 * 1000);
    EXPECT_EQ(second.printedAt.size(), 2);
}

TEST_F(ClockTimer, FiftySecondStepPollsMissedCountersAgainAndSaves)
{
    start(QTime(10, 0, 0));
    console->link.NoReplyCount[1] = 1;
    console->link.NoReplyCount[3] = 2;
    console->link.NoReplyCount[15] = 7;
    const QString file = QDir(dir.path()).filePath(DayFile::fileName(QDate(2026, 12, 14)));
    QStringList writes;
    Files::observeWritesForTesting([&](const QString& path) { writes << path; });
    // The fresh day is saved by the 1-second save; nothing changes after that.
    sim().advance(49 * 1000);
    EXPECT_EQ(writes, QStringList{file});
    EXPECT_EQ(console->link.NoReplyCount[3], 2);
    sim().advance(1000);
    EXPECT_EQ(writes, (QStringList{file, file})) << "the 50-second save writes, changed or not";
    Files::observeWritesForTesting(nullptr);
    EXPECT_EQ(console->link.NoReplyCount[1], 1);
    EXPECT_EQ(console->link.NoReplyCount[3], 0);
    EXPECT_EQ(console->link.NoReplyCount[15], 0);
}

// The 1-second save through the console's own timers: a change to the lists is on
// disk a second later, and so is the ending day's save that failed at midnight,
// long before the next 50-second save.
TEST_F(ClockTimer, TheDayIsOnDiskASecondAfterAChangeAndAfterAFailedMidnightSave)
{
    const QDate ending(2026, 12, 14);
    struct Case {
        const char* what;
        QTime startAt;
        qint64 issuedAtMs;
        qint64 failingFromMs, failingUntilMs; // every write fails between (-1: none)
        qint64 lookAtMs;
    };
    const Case cases[] = {
        {"a ticket issued", QTime(10, 0, 0), 20300, -1, -1, 21300},
        // Midnight is the clock tick at 20 s; the saves of the last seconds before it
        // and the midnight save fail, the disk is back half a second later.
        {"the midnight save failed", QTime(23, 59, 40), 16300, 15000, 20500, 21500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        start(c.startAt, ending);
        if (c.failingFromMs >= 0) {
            sim().schedule(c.failingFromMs, [] { Files::failWritesAfterBytesForTesting(10); });
            sim().schedule(c.failingUntilMs, [] { Files::failWritesAfterBytesForTesting(-1); });
        }
        sim().schedule(c.issuedAtMs, [this] { console->day.lists.AddTicketToKey(1, "1005"); });
        testing::internal::CaptureStderr();
        sim().advance(c.lookAtMs);
        testing::internal::GetCapturedStderr();
        Files::failWritesAfterBytesForTesting(-1);

        QFile f(QDir(dir.path()).filePath(DayFile::fileName(ending)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        DayLists saved;
        KeyLocks locks;
        ASSERT_TRUE(DayFile::decode(f.readAll(), DayFile::dayStamp(ending), saved, locks));
        ASSERT_NE(saved.FirstWaitingInKey(1), 0);
        EXPECT_EQ(saved.KeyNums[1].num(saved.FirstWaitingInKey(1)), "1005");
    }
}
