#include "Console.h"
#include "SimBus.h"
#include "StartupSettings.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StartupSettings, StoredNumbersReadLikeTheirLeadingNumber)
{
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"3", 3}, {" 7", 7}, {"x", 0}, {"", 0}, {"2.5", 2}, {"3.5", 4}, {"-1", -1},
        {"12abc", 12}, {"1e3", 1000}, {"99999999999", 1}, {"-99999999999", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadStartupNumber(c.text, 1), c.expected) << c.text;
}

TEST(StartupSettings, DefaultsAndStoredPortOpenTheRightDeviceAtTheRightSpeed)
{
    struct Case {
        QMap<QString, QString> stored;
        QString device;
        int baud;
    };
    const Case cases[] = {
        {{}, "/dev/ttyS1", 600},
        {{{"STARTUP/COMPORT", "3"}, {"STARTUP/PORTSPEED", "5"}}, "/dev/ttyS3", 9600},
        {{{"STARTUP/COMPORT", "1"}, {"PORTS/COM2", "/dev/pts/7"}}, "/dev/pts/7", 600},
        {{{"STARTUP/COMPORT", "x"}, {"STARTUP/PORTSPEED", "junk"}}, "/dev/ttyS0", 300},
    };
    for (const Case& c : cases) {
        SimPlatform sim;
        sim.simSettings().values = c.stored;
        Console console(sim, QString());
        console.startup.LoadStartupSettings(sim.settings(), console.link);
        console.serial.OpenComPort();
        EXPECT_EQ(sim.simSerial().devicePath, c.device);
        EXPECT_EQ(sim.simSerial().baud, c.baud);
    }
}

TEST(StartupSettings, AbsurdSpeedKeepsThePreviousRate)
{
    SimPlatform sim;
    sim.simSettings().values = {{"STARTUP/PORTSPEED", "40"}};
    Console console(sim, QString());
    sim.simSerial().baud = 9600;
    console.startup.LoadStartupSettings(sim.settings(), console.link);
    EXPECT_TRUE(console.serial.OpenComPort());
    EXPECT_EQ(sim.simSerial().baud, 9600);
}

TEST(Shutdown, ExitWhileTheLoopRunsSavesSettingsClosesThePortAndEnds)
{
    SimPlatform sim;
    SimBus bus(sim);
    QTemporaryDir data;
    sim.simSettings().values = {{"STARTUP/COMPORT", "3"}, {"STARTUP/POSX", "40"}, {"STARTUP/POSY", "50"}};
    Console console(sim, data.path());
    bool minimised = true;
    console.windowPosition = [&]() -> std::optional<QPoint> {
        if (minimised)
            return std::nullopt;
        return QPoint(11, 22);
    };
    sim.schedule(8000, [&] { console.cmdExit_Click(); });
    console.Main();
    EXPECT_TRUE(sim.hasEnded());
    EXPECT_FALSE(sim.simSerial().isOpen());
    EXPECT_TRUE(QFile::exists(data.filePath("groups.txt")));
    EXPECT_TRUE(QFile::exists(data.filePath("Secgroups.txt")));
    EXPECT_FALSE(QFile::exists(data.filePath("stair.txt"))) << "floors are written only by their dialog";
    EXPECT_EQ(sim.simSettings().values.value("STARTUP/COMPORT"), "3");
    EXPECT_EQ(sim.simSettings().values.value("STARTUP/PORTSPEED"), "1");
    EXPECT_EQ(sim.simSettings().values.value("STARTUP/POSX"), "40") << "minimised: the last position stays";
    EXPECT_EQ(sim.simSettings().values.value("STARTUP/POSY"), "50");
    const int sent = bus.sent.size();
    sim.advance(5000);
    EXPECT_EQ(bus.sent.size(), sent) << "nothing that was waiting continues";

    minimised = false;
    SimPlatform sim2;
    Console console2(sim2, data.path());
    console2.windowPosition = console.windowPosition;
    console2.Form_QueryUnload();
    EXPECT_EQ(sim2.simSettings().values.value("STARTUP/POSX"), "11");
}

TEST(Startup, ActivationClearsKeyLocksUnlessSetResetIsTicked)
{
    SimPlatform sim;
    Console console(sim, QString());
    console.day.locks.chkLock[2] = 1;
    console.day.locks.optLock = 1;
    console.Form_Activate();
    EXPECT_EQ(console.day.locks.chkLock[2], 1);
    console.day.locks.optLock = 0;
    console.Form_Activate();
    EXPECT_EQ(console.day.locks.chkLock[2], 0);
}

TEST(ClockTimer, PlaysTheOnTimeSoundOnceInItsMinute)
{
    SimPlatform sim; // the wall clock starts at 09:00:00
    QTemporaryDir data;
    QFile wave(data.filePath("open.wav"));
    ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    wave.close();
    QFile tmr(data.filePath("time.tmr"));
    ASSERT_TRUE(tmr.open(QIODevice::WriteOnly));
    tmr.write("\"12:00\"\r\n\"13:00\"\r\n\"09:01\"\r\n\"\"\r\n\"17:00\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
              "\"\"\r\n\"\"\r\n\"" + QFile::encodeName(wave.fileName()) + "\"\r\n\"\"\r\n");
    tmr.close();
    // A daily report time: while it reads 00:00 (no time1.tmr) no scheduled sound plays.
    QFile report(data.filePath("time1.tmr"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("\"18:00\"\r\n");
    report.close();

    Console console(sim, data.path());
    console.Form_Load();
    sim.advance(59000);
    EXPECT_TRUE(sim.simAudio().played.isEmpty());
    sim.advance(70000);
    EXPECT_EQ(sim.simAudio().played, QStringList{wave.fileName()});
}

TEST(Shutdown, TheDayFileIsWrittenFirst)
{
    SimPlatform sim;
    QTemporaryDir data;
    Console console(sim, data.path());
    QStringList written;
    Files::observeWritesForTesting([&](const QString& path) { written << QFileInfo(path).fileName(); });
    console.day.InitDefault();
    console.Form_QueryUnload();
    Files::observeWritesForTesting(nullptr);
    EXPECT_EQ(written, (QStringList{DayFile::fileName(console.day.day()), "groups.txt", "Secgroups.txt", "sound.txt"}));
}

TEST(Startup, RemovesOnlyTheTemporariesOfItsOwnInterruptedSaves)
{
    SimPlatform sim;
    QTemporaryDir data;
    const QStringList removed = {"140513num.txt.AbCdEf", "groups.txt.QwErTy", "Secgroups.txt.zzzzzz",
                                 "stair.txt.ABCDEF", "time.tmr.abcdef", "sound.txt.aBcDeF",
                                 "title.txt.QWERTY", "time1.tmr.qwerty", "rtfText4.AbCdEf"};
    const QStringList kept = {
        "140513num.txt", "groups.txt",              // the files themselves
        "notes.txt.AbCdEf", "num.txt.AbCdEf",       // not files the console writes
        "140513num.txt.damaged-20140513-100000",    // a day file kept aside
        "140513num.txt.AbCdE1", "groups.txt.AbCdEfg", "groups.txt.AbCdE", // not the pattern
        "groups.txt.AbCdEf.bak", "rtfText5.AbCdEf",
    };
    for (const QString& name : removed + kept)
        ASSERT_TRUE(Files::writeAtomic(data.filePath(name), "x"));
    ASSERT_TRUE(QDir(data.path()).mkdir("time.tmr.QQQQQQ")) << "a folder is never removed";

    testing::internal::CaptureStderr();
    sim.schedule(1000, [&] { sim.endProgram(); });
    Console console(sim, data.path());
    console.Main();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const QString& name : removed)
        EXPECT_FALSE(QFileInfo::exists(data.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(data.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(data.filePath("time.tmr.QQQQQQ")).isDir());
    EXPECT_NE(err.find("removed 9 temporary"), std::string::npos) << err;
}

// The exit status tells whoever started the console whether the day's tickets
// reached the disk: 1 when the day file could not be written at exit, or when its
// writer did not finish (a disk that hangs): stderr names the file, whose old
// contents stay whole.
TEST(Shutdown, ExitStatusSaysWhetherTheDayFileWasWritten)
{
    enum Disk { Fine, Full, Hung };
    for (const Disk disk : {Fine, Full, Hung}) {
        SCOPED_TRACE(disk == Fine ? "day file written" : disk == Full ? "disk full" : "disk hung");
        SimPlatform sim;
        QTemporaryDir data;
        Console console(sim, data.path());
        console.day.InitDefault();
        console.day.LoadNum();
        console.day.SaveNum(); // the fresh day, on disk
        const QString file = console.day.dayFilePath(console.day.day());
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray old = before.readAll();
        console.day.lists.AddTicketToKey(1, "1001");
        Files::failWritesAfterBytesForTesting(disk == Full ? 100 : -1);
        if (disk == Hung)
            sim.simWriter().hang();
        testing::internal::CaptureStderr();
        console.cmdExit_Click();
        const std::string err = testing::internal::GetCapturedStderr();
        Files::failWritesAfterBytesForTesting(-1);
        ASSERT_TRUE(sim.hasEnded());
        EXPECT_EQ(sim.exitStatus, disk == Fine ? 0 : 1);
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll() == old, disk != Fine) << "the old file stays whole";
        if (disk != Fine) {
            EXPECT_NE(err.find("could not save " + QDir::toNativeSeparators(file).toStdString()), std::string::npos)
                << err;
        }
    }
}

// The same exit on the real platform, through the writer thread and the platform's
// own end: a day file whose sync is slow but ends within the exit's bound is waited
// for; one whose sync hangs past it is given up, and the program ends without it.
TEST(Shutdown, TheRealExitWaitsForASlowDiskAndGivesUpOnAHungOne)
{
    const struct {
        const char* disk;
        int syncMs;
        int status;
        bool newestOnDisk;
    } cases[] = {
        {"a sync of half a second", 500, 0, true},
        {"a sync that hangs for ten minutes", 600000, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        QTemporaryDir data, config;
        QProcess exiting;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config.path());
        exiting.setProcessEnvironment(env);
        exiting.start(QStringLiteral(EXIT_ON_BUSY_DISK), {data.path(), QString::number(c.syncMs)});
        // The hung disk holds the exit for its 10 s bound; an exit that waited for
        // the disk itself would still be waiting long after this.
        const bool ended = exiting.waitForFinished(120000);
        if (!ended) {
            exiting.kill();
            exiting.waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << "the exit waited for the hung disk";
        const QList<QByteArray> said = exiting.readAllStandardOutput().split('\n');
        const QByteArray err = exiting.readAllStandardError();
        ASSERT_GE(said.size(), 3) << err.constData();
        const QString file = QFile::decodeName(QByteArray::fromBase64(said[0]));
        const QByteArray old = QByteArray::fromBase64(said[1]);
        const QByteArray newest = QByteArray::fromBase64(said[2]);
        ASSERT_NE(old, newest);

        EXPECT_EQ(exiting.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(exiting.exitCode(), c.status) << err.constData();
        QByteArray onDisk;
        ASSERT_EQ(Files::read(file, &onDisk), Files::ReadResult::Ok);
        EXPECT_TRUE(onDisk == (c.newestOnDisk ? newest : old))
            << (c.newestOnDisk ? "the exit's save is not on disk" : "the old file was not kept whole");
        EXPECT_EQ(err.contains("could not save " + QFile::encodeName(QDir::toNativeSeparators(file))), !c.newestOnDisk)
            << err.constData();
    }
}
