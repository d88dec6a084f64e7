#include "ServiceHoursStore.h"
#include "SimPlatform.h"
#include "mTime.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TimeFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        player = sim.createWavePlayer();
    }

    void setNow(QDate date, QTime time)
    {
        sim.simClock().wallAtZero = QDateTime(date, time);
        sim.simClock().nowMs = 0;
    }
    void setNow(QTime time) { setNow(QDate(2026, 12, 14), time); }

    void setHours(const char* on, const char* off, const char* begin = "", const char* end = "")
    {
        ServiceHours& h = store.hours();
        ASSERT_TRUE(h.setTxtBeginTime(1, on));
        ASSERT_TRUE(h.setTxtBeginTime(2, off));
        ASSERT_TRUE(h.setTxtBeginTime(0, begin));
        ASSERT_TRUE(h.setTxtEndTime(0, end));
    }

    QString wave(const QString& name)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        return path;
    }

    SimPlatform sim;
    QTemporaryDir dir;
    std::unique_ptr<WavePlayer> player;
    ServiceHoursStore store{dir.path(), [this] { return player.get(); }};
    mTime time{sim.clock(), store};
};

TEST(TimeOfDay, AcceptsHourMinuteWithOptionalSecondsOnly)
{
    struct Case {
        const char* text;
        int minutes; // -1: unreadable
    } cases[] = {
        {"7:30", 450},      {"07:30", 450},    {"07:30:15", 450}, {" 7:30 ", 450}, {"0:00", 0},
        {"23:59", 1439},    {"23:59:59", 1439}, {"24:00", -1},    {"07:60", -1},   {"07:30:60", -1},
        {"7:3", -1},        {"", -1},          {"   ", -1},       {"07:30:", -1},  {"07-30", -1},
        {"0730", -1},       {"07:30am", -1},   {"123:00", -1},    {":30", -1},     {"-1:30", -1},
        {"07:30:15:00", -1}, {"07 :30", -1},
    };
    for (const auto& c : cases) {
        const auto t = mTime::ReadTimeOfDay(c.text);
        EXPECT_EQ(t ? t->minutes() : -1, c.minutes) << '"' << c.text << '"';
    }
}

TEST(TimeOfDay, ComparisonsFailOnAnyUnreadableText)
{
    EXPECT_TRUE(mTime::IsTimeNotAfter("8:00", "08:00"));
    EXPECT_TRUE(mTime::IsTimeNotAfter("08:00:59", "08:00")); // minute resolution
    EXPECT_FALSE(mTime::IsTimeNotAfter("08:01", "08:00"));
    EXPECT_FALSE(mTime::IsTimeNotAfter("", "08:00"));
    EXPECT_FALSE(mTime::IsTimeNotAfter("08:00", "x"));

    EXPECT_TRUE(mTime::IsTimeBetween("12:00", "12:00", "13:00"));
    EXPECT_TRUE(mTime::IsTimeBetween("13:00", "12:00", "13:00"));
    EXPECT_FALSE(mTime::IsTimeBetween("12:30", "13:00", "12:00")); // no wrap past midnight
    EXPECT_FALSE(mTime::IsTimeBetween("23:30", "23:00", "01:00"));
    EXPECT_FALSE(mTime::IsTimeBetween("", "00:00", "23:59"));
    EXPECT_FALSE(mTime::IsTimeBetween("12:00", "", "23:59"));
    EXPECT_FALSE(mTime::IsTimeBetween("12:00", "00:00", "nope"));
}

TEST_F(TimeFunctions, IsServiceTimeTruthTable)
{
    struct Case {
        const char *on, *off, *begin, *end;
        QTime now;
        bool expected;
    } cases[] = {
        // On 08:00, Off 17:00, no break: from the minute after On Time to Off Time.
        {"08:00", "17:00", "", "", QTime(8, 0, 0), false},
        {"08:00", "17:00", "", "", QTime(8, 0, 59), false},
        {"08:00", "17:00", "", "", QTime(8, 1, 0), true},
        {"08:00", "17:00", "", "", QTime(17, 0, 59), true},
        {"08:00", "17:00", "", "", QTime(17, 1, 0), false},
        {"08:00", "17:00", "", "", QTime(0, 0, 0), false},
        {"08:00", "17:00", "", "", QTime(23, 59, 0), false},
        // Break 12:00 to 13:00, both ends included.
        {"08:00", "17:00", "12:00", "13:00", QTime(11, 59, 59), true},
        {"08:00", "17:00", "12:00", "13:00", QTime(12, 0, 0), false},
        {"08:00", "17:00", "12:00", "13:00", QTime(13, 0, 30), false},
        {"08:00", "17:00", "12:00", "13:00", QTime(13, 1, 0), true},
        // A reversed break, or one with an unreadable end, is no break.
        {"08:00", "17:00", "13:00", "12:00", QTime(12, 30, 0), true},
        {"08:00", "17:00", "12:00", "", QTime(12, 30, 0), true},
        {"08:00", "17:00", "", "13:00", QTime(12, 30, 0), true},
        // A break outside the service hours does not open them.
        {"08:00", "17:00", "18:00", "19:00", QTime(18, 30, 0), false},
        // An unreadable Off Time: never.
        {"08:00", "", "", "", QTime(12, 0, 0), false},
        {"", "", "", "", QTime(12, 0, 0), false},
        {"08:00", "5pm", "", "", QTime(12, 0, 0), false},
        // An unreadable On Time counts as passed.
        {"", "17:00", "", "", QTime(0, 0, 0), true},
        {"", "17:00", "", "", QTime(17, 0, 0), true},
        {"", "17:00", "", "", QTime(17, 1, 0), false},
        {"soon", "17:00", "", "", QTime(5, 0, 0), true},
        // On Time at or after Off Time: no service time at all.
        {"17:00", "08:00", "", "", QTime(12, 0, 0), false},
        {"12:00", "12:00", "", "", QTime(12, 0, 0), false},
        // Texts with seconds and a one-digit hour.
        {"7:30", "17:00:45", "", "", QTime(7, 31, 0), true},
        {"7:30", "17:00:45", "", "", QTime(7, 30, 59), false},
    };
    for (const auto& c : cases) {
        setHours(c.on, c.off, c.begin, c.end);
        setNow(c.now);
        EXPECT_EQ(time.IsServiceTime(), c.expected)
            << "on " << c.on << " off " << c.off << " break " << c.begin << "-" << c.end << " at "
            << c.now.toString().toStdString();
    }
}

TEST_F(TimeFunctions, IsServiceTimeWithoutAFileIsNeverTrue)
{
    for (int h = 0; h < 24; ++h) {
        setNow(QTime(h, 30));
        EXPECT_FALSE(time.IsServiceTime()) << h;
    }
}

// The clock timer ticks every 5 seconds; each slot starts once in the first tick
// of its minute and is armed again when the minute has passed.
TEST_F(TimeFunctions, ScheduledSoundStartsOncePerMinuteAcrossTicks)
{
    const QString open = wave("open.wav");
    ASSERT_TRUE(store.hours().setTxtBeginTime(1, "07:30"));
    ASSERT_TRUE(store.hours().setPlayFile(2, QFile::encodeName(open)));

    setNow(QTime(7, 29, 52));
    std::array<bool, 4> played{};
    std::vector<qint64> startedAt;
    auto timer = sim.createTimer();
    timer->onTimeout = [&] {
        const int before = sim.simAudio().played.size();
        time.PlayScheduledSounds(played);
        if (sim.simAudio().played.size() > before)
            startedAt.push_back(sim.nowMs());
    };
    timer->start(5000);

    sim.advance(70'000); // ticks at 07:29:57 ... 07:31:02
    EXPECT_EQ(startedAt, (std::vector<qint64>{10'000})); // 07:30:02, the first tick of 07:30
    EXPECT_EQ(sim.simAudio().played, QStringList{open});
    EXPECT_FALSE(played[2]) << "re-armed after the minute";

    // The next day at the same minute it plays again.
    sim.advance(24 * 3600 * 1000LL);
    EXPECT_EQ(sim.simAudio().played, (QStringList{open, open}));
}

TEST_F(TimeFunctions, PlayScheduledSoundRules)
{
    const QString f = wave("s.wav");
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_TRUE(store.hours().setPlayFile(slot, QFile::encodeName(f)));

    struct Case {
        const char* time;
        QTime now;
        bool played;
        bool result;
        int plays;
    } cases[] = {
        {"07:30", QTime(7, 30, 0), false, true, 1},
        {"07:30", QTime(7, 30, 40), true, true, 0},  // already played this minute
        {"07:30", QTime(7, 31, 0), true, false, 0},  // re-armed
        {"07:30", QTime(7, 29, 59), false, false, 0},
        {"7:30:45", QTime(7, 30, 5), false, true, 1}, // seconds of the text do not count
        {"00:00", QTime(0, 0, 0), false, false, 0},  // 00:00 switches a slot off
        {"0:00", QTime(0, 0, 30), false, false, 0},
        {"", QTime(0, 0, 0), false, false, 0},
        {"half past", QTime(7, 30, 0), false, false, 0},
    };
    for (const auto& c : cases) {
        sim.simAudio().played.clear();
        setNow(c.now);
        EXPECT_EQ(time.PlayScheduledSound(c.time, "ignored.wav", c.played, 2), c.result) << c.time;
        EXPECT_EQ(sim.simAudio().played.size(), c.plays) << c.time;
    }
}

TEST_F(TimeFunctions, ScheduledSoundsRunInSlotOrderAndPlayTheStoredFile)
{
    ServiceHours& h = store.hours();
    ASSERT_TRUE(h.setTxtBeginTime(0, "09:00"));
    ASSERT_TRUE(h.setTxtEndTime(0, "09:00"));
    ASSERT_TRUE(h.setTxtBeginTime(1, "09:00"));
    ASSERT_TRUE(h.setTxtBeginTime(2, "09:00"));
    QStringList files;
    for (int slot = 0; slot < 4; ++slot) {
        files << wave(QStringLiteral("slot%1.wav").arg(slot));
        ASSERT_TRUE(h.setPlayFile(slot, QFile::encodeName(files.last())));
    }
    setNow(QTime(9, 0, 3));
    std::array<bool, 4> played{};
    time.PlayScheduledSounds(played);
    EXPECT_EQ(sim.simAudio().played, (QStringList{files[0], files[2], files[3], files[1]}));
    EXPECT_EQ(played, (std::array<bool, 4>{true, true, true, true}));

    // A slot whose file went missing plays nothing but still counts as played.
    QFile::remove(files[1]);
    played = {};
    sim.simAudio().played.clear();
    time.PlayScheduledSounds(played);
    EXPECT_EQ(sim.simAudio().played.size(), 3);
    EXPECT_TRUE(played[1]);
}

TEST(ClockSteps, RunOnlyWhileTheReportTimeReadsAndIsNotMidnight)
{
    EXPECT_TRUE(mTime::ClockStepsEnabled("18:30"));
    EXPECT_TRUE(mTime::ClockStepsEnabled("00:01"));
    EXPECT_FALSE(mTime::ClockStepsEnabled("00:00"));
    EXPECT_FALSE(mTime::ClockStepsEnabled("0:00:30"));
    EXPECT_FALSE(mTime::ClockStepsEnabled(""));
    EXPECT_FALSE(mTime::ClockStepsEnabled("never"));
}

TEST_F(TimeFunctions, NowStampKeepsItsShapeUnderAnyLocale)
{
    struct Case {
        QDateTime at;
        const char* stamp;
    } cases[] = {
        {QDateTime(QDate(2014, 12, 1), QTime(9, 5, 3)), "09:05:03    01/12/14"},
        {QDateTime(QDate(2014, 2, 3), QTime(14, 5, 9)), "14:05:09    03/02/14"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), "00:00:00    01/01/00"},
        {QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)), "23:59:59    31/12/99"},
    };
    const QLocale saved;
    for (const QLocale& loc : {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian),
                               QLocale(QLocale::German), QLocale(QLocale::Vietnamese)}) {
        QLocale::setDefault(loc);
        for (const auto& c : cases) {
            setNow(c.at.date(), c.at.time());
            const QByteArray s = time.NowStamp();
            EXPECT_EQ(s, QByteArray(c.stamp)) << loc.name().toStdString();
            EXPECT_EQ(s.size(), mTime::TimeStampLength);
        }
    }
    QLocale::setDefault(saved);
}

TEST_F(TimeFunctions, ElapsedSecondsTable)
{
    const QDate today(2026, 12, 14);
    struct Case {
        const char* stamp;
        QDateTime now;
        const char* expected; // nullptr: no value
    } cases[] = {
        {"10:00:00    14/12/26", QDateTime(today, QTime(10, 2, 5)), "0125"},
        {"10:00:00    14/12/26", QDateTime(today, QTime(10, 0, 0)), "0000"},
        {"10:00:00    14/12/26", QDateTime(today, QTime(12, 46, 39)), "9999"},
        // Longer services keep the largest duration the field holds.
        {"10:00:00    14/12/26", QDateTime(today, QTime(12, 46, 40)), "9999"},
        {"10:00:00    14/12/26", QDateTime(today, QTime(19, 6, 8)), "9999"},
        {"10:00:00    14/11/26", QDateTime(today, QTime(10, 0, 5)), "9999"},
        // A clock set back, or a stamp from later in the day: none elapsed.
        {"08:00:00    14/12/26", QDateTime(today, QTime(7, 59, 0)), "0000"},
        {"10:00:00    15/12/26", QDateTime(today, QTime(10, 0, 5)), "0000"},
        // Across midnight the stamp's date counts.
        {"23:59:00    13/12/26", QDateTime(today, QTime(0, 1, 0)), "0120"},
        {"23:59:59    31/12/26", QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)), "0002"},
        // A stamp without a readable date is taken as today's.
        {"10:00:00", QDateTime(today, QTime(10, 2, 5)), "0125"},
        {"10:00:00    xx/yy/zz", QDateTime(today, QTime(10, 2, 5)), "0125"},
        {"10:00:00    31/02/26", QDateTime(today, QTime(10, 2, 5)), "0125"},
        {"10:00:00    1/12/26", QDateTime(today, QTime(10, 2, 5)), "0125"},
        // No readable time: no value, the stored duration stays.
        {"", QDateTime(today, QTime(10, 0, 0)), nullptr},
        {"        ", QDateTime(today, QTime(10, 0, 0)), nullptr},
        {"25:00:00    14/12/26", QDateTime(today, QTime(10, 0, 0)), nullptr},
        {"garbage!    14/12/26", QDateTime(today, QTime(10, 0, 0)), nullptr},
    };
    for (const auto& c : cases) {
        setNow(c.now.date(), c.now.time());
        const auto r = time.ElapsedSeconds(c.stamp);
        if (c.expected)
            EXPECT_EQ(r.value_or("none"), QByteArray(c.expected)) << c.stamp << " at " << c.now.toString().toStdString();
        else
            EXPECT_FALSE(r.has_value()) << c.stamp;
    }
}

TEST_F(TimeFunctions, ElapsedSecondsOfItsOwnStamp)
{
    setNow(QDate(2026, 12, 14), QTime(23, 58, 0));
    const QByteArray stamp = time.NowStamp();
    sim.simClock().nowMs = 185'000; // into the next day
    EXPECT_EQ(time.ElapsedSeconds(stamp).value_or("none"), QByteArray("0185"));
}

} // namespace
