// The real ostrel, offscreen, on a pseudo-terminal to busim.
#include "DayFile.h"
#include "DayLists.h"
#include "EndToEnd.h"
#include "FrameSplitter.h"
#include "TavoFrame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct Bus {
    QProcess process;
    QString device;
    QByteArray log;

    bool start(const QStringList& args)
    {
        device = QString::fromLocal8Bit(startBusim(process, args));
        return !device.isEmpty();
    }
    // The frames busim received, in order.
    QList<QByteArray> received()
    {
        log += process.readAllStandardOutput();
        QList<QByteArray> out;
        for (const QByteArray& line : log.split('\n')) {
            const int at = line.indexOf(" RX ");
            if (at >= 0)
                out.append(line.mid(at + 4).split(' ').value(0));
        }
        return out;
    }
    ~Bus()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
};

// The files the closing steps write: today's day file (yesterday's when the run
// crossed midnight), groups.txt, Secgroups.txt and the start-up settings.
void expectClosingStepsRan(const QString& dataDir, const QString& conf)
{
    const QDate today = QDate::currentDate();
    QDate day = today;
    if (!QFile::exists(QDir(dataDir).filePath(DayFile::fileName(day))))
        day = today.addDays(-1);
    QFile dayFile(QDir(dataDir).filePath(DayFile::fileName(day)));
    ASSERT_TRUE(dayFile.open(QIODevice::ReadOnly)) << "no day file";
    DayLists lists;
    KeyLocks locks;
    EXPECT_TRUE(DayFile::decode(dayFile.readAll(), DayFile::dayStamp(day), lists, locks));
    EXPECT_TRUE(QFileInfo(QDir(dataDir).filePath("groups.txt")).isFile());
    EXPECT_TRUE(QFileInfo(QDir(dataDir).filePath("Secgroups.txt")).isFile());
    QFile settings(conf);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("[STARTUP]") && text.contains("PORTSPEED=") && text.contains("POSX="))
        << text.constData();
}

} // namespace

TEST(OstrelEndToEnd, PollsTheBusAfterStartupAndSavesOnSigterm)
{
    QTemporaryDir work;
    Bus bus;
    ASSERT_TRUE(bus.start({"--answer", "2=XX:000000000"})) << "busim did not start";

    QDir(work.path()).mkpath("config/ostrel");
    QDir(work.path()).mkpath("data");
    QFile conf(work.filePath("config/ostrel/ostrel.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[PORTS]\nCOM2=" + bus.device.toLocal8Bit() + "\n");
    conf.close();

    QProcess ostrel;
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.filePath("data")));

    // Nothing goes out before the automatic Start, 5 seconds after start-up.
    QThread::msleep(4000);
    EXPECT_TRUE(bus.received().isEmpty());

    QElapsedTimer waited;
    waited.start();
    while (bus.received().size() < 8 && waited.elapsed() < 8000) {
        bus.process.waitForReadyRead(200);
    }
    const QList<QByteArray> frames = bus.received();
    ASSERT_GE(frames.size(), 8);
    const QList<QByteArray> expected = {
        EscapedBytes(BuildTavoFrame(255, "EE", "00FF01F00")), EscapedBytes(BuildTavoFrame(1, "EE", "000000000")),
        EscapedBytes(BuildTavoFrame(255, "EE", "00FF02F00")), EscapedBytes(BuildTavoFrame(2, "EE", "000000000")),
        EscapedBytes(BuildTavoFrame(255, "EE", "00FF03F00")), EscapedBytes(BuildTavoFrame(3, "EE", "000000000")),
        EscapedBytes(BuildTavoFrame(255, "EE", "00FF04F00")), EscapedBytes(BuildTavoFrame(4, "EE", "000000000")),
    };
    EXPECT_EQ(frames.mid(0, 8), expected);
    EXPECT_EQ(frames[1], "\\x0201EE00000000065\\x03") << "the poll of counter 1, byte for byte";

    ::kill(pid_t(ostrel.processId()), SIGTERM);
    ASSERT_TRUE(ostrel.waitForFinished(5000));
    EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ostrel.exitCode(), 0);
    QFile saved(work.filePath("config/ostrel/ostrel.conf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("COMPORT=1")) << text.constData();
    EXPECT_TRUE(text.contains("PORTSPEED=1"));
}

TEST(OstrelEndToEnd, MissingDeviceShowsNoCrashAndEndsCleanly)
{
    QTemporaryDir work;
    // COMPORT "garbage" reads as 0, COM 1, which names a plain file: no tty.
    QFile notTty(work.filePath("plain.txt"));
    ASSERT_TRUE(notTty.open(QIODevice::WriteOnly));
    notTty.close();
    QDir(work.path()).mkpath("config/ostrel");
    QFile conf(work.filePath("config/ostrel/ostrel.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[PORTS]\nCOM1=" + work.filePath("plain.txt").toLocal8Bit()
               + "\nCOM2=/nonexistent/tty\n[STARTUP]\nCOMPORT=garbage\nPORTSPEED=99\nPOSX=\x01\xff\n");
    conf.close();

    QProcess ostrel;
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.path()));
    // The start-up message box waits for the operator; the program stays responsive.
    EXPECT_FALSE(ostrel.waitForFinished(6500));
    ::kill(pid_t(ostrel.processId()), SIGTERM);
    ASSERT_TRUE(ostrel.waitForFinished(5000));
    EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ostrel.exitCode(), 0);
    // Ended cleanly means the closing steps ran: the day file, both group files
    // and the start-up settings were written.
    expectClosingStepsRan(work.path(), work.filePath("config/ostrel/ostrel.conf"));
    QFile conf2(work.filePath("config/ostrel/ostrel.conf"));
    ASSERT_TRUE(conf2.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf2.readAll().contains("COMPORT=0")) << "the port setting as it was read";
}

TEST(OstrelEndToEnd, SpecialFilesInTheDataFolderBlockNothing)
{
    QTemporaryDir work;
    QDir(work.path()).mkpath("config/ostrel");
    QFile conf(work.filePath("config/ostrel/ostrel.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[PORTS]\nCOM2=/nonexistent/tty\n");
    conf.close();
    const QStringList fifos = {"time.tmr", "groups.txt", "Secgroups.txt"};
    for (const QString& name : fifos)
        ASSERT_EQ(::mkfifo(QFile::encodeName(work.filePath(name)).constData(), 0600), 0);

    QProcess ostrel;
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.path()));
    // Past the first clock tick, which reads time.tmr.
    EXPECT_FALSE(ostrel.waitForFinished(6500));
    ::kill(pid_t(ostrel.processId()), SIGTERM);
    ASSERT_TRUE(ostrel.waitForFinished(5000)) << "a FIFO blocked the program";
    EXPECT_EQ(ostrel.exitCode(), 0);
    QFile day(work.filePath(DayFile::fileName(QDate::currentDate())));
    EXPECT_TRUE(day.exists() || QFile::exists(work.filePath(DayFile::fileName(QDate::currentDate().addDays(-1)))));
    for (const QString& name : fifos)
        EXPECT_FALSE(QFileInfo(work.filePath(name)).isFile()) << name.toStdString() << " is never replaced";
}

namespace {

// A console's settings with a port that does not exist: it runs, and polls nothing.
void writePortlessSettings(const QString& configHome)
{
    QDir(configHome).mkpath("ostrel");
    ASSERT_TRUE(writeFile(configHome + "/ostrel/ostrel.conf", "[PORTS]\nCOM2=/nonexistent/tty\n"));
}

// Waits up to ms for a file to appear.
bool appears(const QString& path, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path) && waited.elapsed() < ms)
        QThread::msleep(50);
    return QFile::exists(path);
}

// As the README runs it, as root: no XDG_RUNTIME_DIR, whose absence Qt reports at
// every start. That notice tells an operator nothing and must not reach stderr.
void withoutRuntimeDir()
{
    qunsetenv("XDG_RUNTIME_DIR");
}

// What ostrel said on stderr, less the one notice that no sound server answers (none
// runs beside these tests; the sound tests have their own).
QByteArray withoutSoundNotice(const QByteArray& err)
{
    QByteArray kept;
    for (const QByteArray& line : err.split('\n'))
        if (!line.isEmpty() && !line.startsWith("ostrel: sound is off"))
            kept += line + '\n';
    return kept;
}

// Reads ostrel's stderr until it holds text or the time is up.
QByteArray stderrUntil(QProcess& ostrel, const QByteArray& text, int ms)
{
    QByteArray err;
    QElapsedTimer waited;
    waited.start();
    while (!err.contains(text) && waited.elapsed() < ms) {
        ostrel.waitForReadyRead(200);
        err += ostrel.readAllStandardError();
    }
    return err;
}

} // namespace

// A second console on the same data folder refuses to start, naming the folder and
// the running console; the first goes on untouched. A killed console leaves the
// folder free.
TEST(OstrelEndToEnd, ASecondConsoleOnTheSameFolderRefusesToStart)
{
    QTemporaryDir work;
    const QString data = work.filePath("data");
    QDir(work.path()).mkpath("data");
    writePortlessSettings(work.filePath("config"));
    // Today's day with a waiting ticket: the first console loads it and, with
    // nothing changing, never writes it again.
    const QDate today = QDate::currentDate();
    const QString dayFile = QDir(data).filePath(DayFile::fileName(today));
    auto lists = std::make_unique<DayLists>();
    lists->AddTicketToKey(2, "2001");
    lists->NextNumber = 2;
    const QByteArray before = DayFile::encode(*lists, KeyLocks{}, today);
    ASSERT_TRUE(writeFile(dayFile, before));

    QProcess first;
    ASSERT_TRUE(startOstrel(first, work.filePath("config"), data));
    ASSERT_TRUE(appears(QDir(data).filePath(".ostrel.lock"), 10000)) << "the first console never locked the folder";
    QThread::msleep(1500);

    QProcess second;
    ASSERT_TRUE(startOstrel(second, work.filePath("config"), data));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 2);
    const QByteArray said = second.readAllStandardError();
    EXPECT_EQ(said.count('\n'), 1) << said.constData();
    EXPECT_TRUE(said.contains(QFile::encodeName(data))) << said.constData();
    EXPECT_TRUE(said.contains(QByteArray::number(first.processId()))) << said.constData();

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(readFile(dayFile), before) << "the second console wrote into the folder";

    // Killed, the first holds nothing: the next console starts, and ends normally.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    QProcess third;
    ASSERT_TRUE(startOstrel(third, work.filePath("config"), data));
    EXPECT_FALSE(third.waitForFinished(3000)) << third.readAllStandardError().constData();
    ::kill(pid_t(third.processId()), SIGTERM);
    ASSERT_TRUE(third.waitForFinished(5000));
    EXPECT_EQ(third.exitCode(), 0);
}

// Saves that fail (here: the day file is larger than the process may write, as on
// a full disk, for root too) are said on stderr, once per file, with the reason,
// though retried every second; the exit then reports failure with status 1.
TEST(OstrelEndToEnd, AFailingDaySaveIsSaidOnceAndTheExitStatusIsOne)
{
    QTemporaryDir work;
    writePortlessSettings(work.filePath("config"));
    QProcess ostrel;
    ostrel.setChildProcessModifier([] {
        // Ignored, SIGXFSZ stays ignored across exec: writes fail with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 * 1024; // the settings files fit, a day file does not
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.path()));
    EXPECT_FALSE(ostrel.waitForFinished(4000));
    ::kill(pid_t(ostrel.processId()), SIGTERM);
    ASSERT_TRUE(ostrel.waitForFinished(5000));
    EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ostrel.exitCode(), 1);

    const QString dayFile = work.filePath(DayFile::fileName(QDate::currentDate()));
    EXPECT_FALSE(QFile::exists(dayFile));
    const QByteArray said = ostrel.readAllStandardError();
    const QByteArray line = "ostrel: could not save " + QFile::encodeName(dayFile) + ": File too large\n";
    EXPECT_EQ(said.count(line), 1) << said.constData();
    EXPECT_FALSE(said.contains("groups.txt")) << "the small files were saved";
    EXPECT_TRUE(QFileInfo(work.filePath("groups.txt")).isFile());
}

TEST(OstrelEndToEnd, AFatalStartUpBoxIsOneLineOnStderrAndExitStatus1WithoutAClick)
{
    withoutRuntimeDir();
    QTemporaryDir work;
    QDir(work.path()).mkpath("config/ostrel");
    QDir(work.path()).mkpath("data");
    ASSERT_TRUE(writeFile(work.filePath("data/VNICode.mdx"), QByteArray("x\r\n").repeated(229)));
    QProcess ostrel;
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.filePath("data")));
    ASSERT_TRUE(ostrel.waitForFinished(10000)) << "waits for a click nobody can give";
    EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ostrel.exitCode(), 1);
    EXPECT_EQ(withoutSoundNotice(ostrel.readAllStandardError()).toStdString(), "ostrel: Can't load VNI code table!\n");
}

TEST(OstrelEndToEnd, PortFailuresNameTheDeviceAndTheReasonOnStderr)
{
    withoutRuntimeDir();
    QTemporaryDir work;
    QDir(work.path()).mkpath("config/ostrel");
    QDir(work.path()).mkpath("data");
    const QByteArray missing = work.filePath("no-such-port").toLocal8Bit();

    // A device that is not there: at start-up and again at the automatic Start, its
    // path and the reason once, then the box's own line. The box stays open, so the
    // exit comes by SIGTERM; nothing else is said (no platform chatter).
    {
        SCOPED_TRACE("missing device");
        ASSERT_TRUE(writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + missing + "\n"));
        QProcess ostrel;
        ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.filePath("data")));
        QByteArray err = stderrUntil(ostrel, "ComPort can not open!", 15000);
        QThread::msleep(500);
        err += ostrel.readAllStandardError();
        EXPECT_EQ(withoutSoundNotice(err).toStdString(), ("ostrel: cannot open the serial port " + missing + ": No such file or directory\n"
                                      "ostrel: ComPort can not open! Please select comport and press Start\n")
                                         .toStdString());
        ::kill(pid_t(ostrel.processId()), SIGTERM);
        ASSERT_TRUE(ostrel.waitForFinished(5000));
        EXPECT_EQ(ostrel.exitCode(), 0);
    }

    // A device that vanishes while the console polls it: said once, with its path.
    {
        SCOPED_TRACE("vanishing device");
        Bus bus;
        ASSERT_TRUE(bus.start({"--answer", "2=XX:000000000"}));
        ASSERT_TRUE(writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + bus.device.toLocal8Bit() + "\n"));
        QProcess ostrel;
        ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.filePath("data")));
        QElapsedTimer waited;
        waited.start();
        while (bus.received().size() < 2 && waited.elapsed() < 15000)
            bus.process.waitForReadyRead(200);
        ASSERT_GE(bus.received().size(), 2);
        bus.process.terminate();
        ASSERT_TRUE(bus.process.waitForFinished(5000));
        const QByteArray line = "ostrel: the serial port " + bus.device.toLocal8Bit() + " failed (";
        QByteArray err = stderrUntil(ostrel, line, 5000);
        QThread::msleep(2000); // polls go on meanwhile: still the one line
        err += ostrel.readAllStandardError();
        EXPECT_EQ(err.count(line), 1) << err.constData();
        EXPECT_EQ(withoutSoundNotice(err).count('\n'), 1) << err.constData();
        ::kill(pid_t(ostrel.processId()), SIGTERM);
        ASSERT_TRUE(ostrel.waitForFinished(5000));
        EXPECT_EQ(ostrel.exitCode(), 0);
    }
}
