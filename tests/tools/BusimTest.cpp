// The simulated bus devices, driven as the console drives them: through the
// pseudo-terminal that the real busim program creates.
#include "TavoFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString Busim = TEST_BIN_DIR "/busim";

QByteArray frameWithChecksum(const QByteArray& body13)
{
    unsigned sum = 0;
    for (char c : body13)
        sum += static_cast<unsigned char>(c);
    return Tavo::STX + body13 + QByteArray::number(256 - sum % 256, 16).toUpper().right(2).rightJustified(2, '0')
        + Tavo::ETX;
}

// The console's end of the line: a raw tty.
class ConsoleEnd {
public:
    explicit ConsoleEnd(const QByteArray& path) { open(path); }
    // Takes over an open descriptor (the master of a pseudo-terminal of the test's own).
    explicit ConsoleEnd(int fd)
        : m_fd(fd)
    {
    }
    ~ConsoleEnd() { close(); }
    void open(const QByteArray& path)
    {
        m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_fd, 0) << path.constData();
        termios t{};
        ASSERT_EQ(tcgetattr(m_fd, &t), 0);
        cfmakeraw(&t);
        ASSERT_EQ(tcsetattr(m_fd, TCSANOW, &t), 0);
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void send(const QByteArray& bytes) { ASSERT_EQ(::write(m_fd, bytes.constData(), bytes.size()), bytes.size()); }
    // Reads until the bytes end with `last` or the time runs out.
    QByteArray readUntil(const QByteArray& last, int timeoutMs = 3000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (!got.endsWith(last) && t.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(timeoutMs - t.elapsed())) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
        return got;
    }

private:
    int m_fd = -1;
};

// The running program, with its stdout taken line by line.
class BusimProcess {
public:
    explicit BusimProcess(const QStringList& args)
    {
        m_process.start(Busim, args);
        const QByteArray first = nextLine();
        if (first.startsWith("busim: device "))
            device = first.mid(14);
    }
    ~BusimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& process() { return m_process; }

    QByteArray nextLine(int timeoutMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < timeoutMs)
            m_process.waitForReadyRead(int(timeoutMs - t.elapsed()));
        return m_process.canReadLine() ? m_process.readLine().chopped(1) : QByteArray("<no line>");
    }
    // Sends a command and returns its acknowledgement (log lines in between are kept).
    QByteArray command(const QByteArray& line)
    {
        m_process.write(line + '\n');
        for (;;) {
            const QByteArray reply = nextLine();
            if (!reply.startsWith("T="))
                return reply;
            logLines.append(reply);
        }
    }
    // Log lines up to and including the first one that ends with `last`, time stamps cut off.
    QList<QByteArray> logUntil(const QByteArray& last)
    {
        QList<QByteArray> got;
        for (;;) {
            const QByteArray line = logLines.isEmpty() ? nextLine() : logLines.takeFirst();
            if (line == "<no line>")
                return got;
            const qsizetype blank = line.indexOf(' ');
            EXPECT_TRUE(line.startsWith("T=") && blank > 2) << line.constData();
            bool ok = false;
            const qint64 stamp = line.mid(2, blank - 2).toLongLong(&ok);
            EXPECT_TRUE(ok && stamp >= m_lastStamp) << line.constData();
            m_lastStamp = stamp;
            got.append(line.mid(blank + 1));
            if (line.endsWith(last))
                return got;
        }
    }

    QByteArray device;
    QList<QByteArray> logLines;

private:
    QProcess m_process;
    qint64 m_lastStamp = 0;
};

QByteArray escaped(const QByteArray& frame)
{
    return QByteArray(frame).replace('\x02', "\\x02").replace('\x03', "\\x03");
}

class BusimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "busim-test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

const QByteArray SentinelPoll = BuildTavoFrame(9, "EE", "0");
const QByteArray SentinelAnswer = BuildTavoFrame(9, "SN", "0");

} // namespace

TEST_F(BusimTest, AnswersOnlyValidFramesAddressedToAScriptedDevice)
{
    BusimProcess busim({"--answer", "3=XX:000001234", "--answer", "0xFF=0B:1000", "--answer", "10=00:0",
                        "--answer", "9=SN:0"});
    ASSERT_TRUE(busim.device.startsWith("/dev/pts/")) << busim.device.constData();
    ConsoleEnd console(busim.device);

    const QByteArray poll3 = BuildTavoFrame(3, "EE", "0");
    const QByteArray answer3 = BuildTavoFrame(3, "XX", "000001234");
    QByteArray badSum = poll3;
    badSum[14] = '4';
    struct Case {
        const char* what;
        QByteArray sent;
        QByteArray answer;        // expected on the line, nothing for a silent case
        QList<QByteArray> rx;     // expected RX log entries
    };
    const QList<Case> cases = {
        {"poll of counter 3", poll3, answer3, {"RX " + escaped(poll3) + " ok"}},
        {"status row to keypad 255", BuildTavoFrame(255, "EE", "FF52F30"), BuildTavoFrame(255, "0B", "1000"),
         {"RX \\x02FFEE00FF52F30EE\\x03 ok"}},
        {"any valid frame to 3 is answered", BuildTavoFrame(3, "E5", "000001234"), answer3,
         {"RX " + escaped(BuildTavoFrame(3, "E5", "000001234")) + " ok"}},
        {"lower-case hex address", frameWithChecksum("0aEE000000000"), BuildTavoFrame(10, "00", "0"),
         {"RX " + escaped(frameWithChecksum("0aEE000000000")) + " ok"}},
        {"unscripted counter 4", BuildTavoFrame(4, "EE", "0"), {}, {"RX " + escaped(BuildTavoFrame(4, "EE", "0")) + " ok"}},
        {"wrong checksum", badSum, {}, {"RX " + escaped(badSum) + " bad"}},
        {"display text to 3", DisplayTextFrame(3, "2005"), {}, {"RX \\x025A032005\\x03 bad"}},
        {"fixed test text with character 26", QByteArray("\x02" "5A01\x1A" "234\x03"), {}, {"RX \\x025A01\\x1A234\\x03 bad"}},
        {"frame cut short by the next STX", poll3.left(10), {}, {"RX " + escaped(poll3.left(10)) + " bad"}},
        {"18 characters", poll3.left(16) + "0" + Tavo::ETX, {},
         {"RX " + escaped(poll3.left(16)) + "0 bad", "RX \\x03 bad"}},
        {"noise and a backslash before a valid frame", "zz\\\xFF" + poll3, answer3,
         {"RX zz\\x5C\\xFF bad", "RX " + escaped(poll3) + " ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.send(c.sent);
        // The sentinel's answer marks the end of whatever the case produced on the line.
        console.send(SentinelPoll);
        EXPECT_EQ(console.readUntil(SentinelAnswer), c.answer + SentinelAnswer);
        QList<QByteArray> expected = c.rx;
        if (!c.answer.isEmpty())
            expected.append("TX " + escaped(c.answer));
        expected.append("RX " + escaped(SentinelPoll) + " ok");
        expected.append("TX " + escaped(SentinelAnswer));
        EXPECT_EQ(busim.logUntil("TX " + escaped(SentinelAnswer)), expected);
    }
}

TEST_F(BusimTest, OneShotDelayedAndSilencedAnswersFollowTheScript)
{
    BusimProcess busim({"--answer", "5=00:0@150", "--answer", "9=SN:0"});
    ConsoleEnd console(busim.device);
    const QByteArray poll5 = BuildTavoFrame(5, "EE", "0");
    const QByteArray poll6 = BuildTavoFrame(6, "EE", "0");
    struct Step {
        const char* what;
        QList<QByteArray> commands;
        QByteArray sent;
        QByteArray answer; // nothing: the device stays silent
        int atLeastMs;
    };
    const QList<Step> steps = {
        {"standing answer after its delay", {}, poll5, BuildTavoFrame(5, "00", "0"), 150},
        {"first one-shot, delayed", {"once 5 02 000001001 300", "once 5 02 000001002"}, poll5,
         BuildTavoFrame(5, "02", "000001001"), 300},
        {"second one-shot, in queue order", {}, poll5, BuildTavoFrame(5, "02", "000001002"), 0},
        {"standing answer again", {}, poll5, BuildTavoFrame(5, "00", "0"), 150},
        {"new standing answer from stdin", {"answer 0x05 XX 7"}, poll5, BuildTavoFrame(5, "XX", "7"), 0},
        {"one-shot on an unscripted device", {"once 6 E1 0"}, poll6, BuildTavoFrame(6, "E1", "0"), 0},
        {"then that device is silent again", {}, poll6, {}, 0},
        {"silent ends the standing answer", {"silent 5"}, poll5, {}, 0},
        {"silent drops queued one-shots too", {"once 5 CC 1", "silent 5"}, poll5, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (const QByteArray& c : s.commands)
            ASSERT_EQ(busim.command(c), "ok") << c.constData();
        QElapsedTimer t;
        t.start();
        console.send(s.sent);
        if (!s.answer.isEmpty()) {
            EXPECT_EQ(console.readUntil(s.answer), s.answer);
            EXPECT_GE(t.elapsed(), s.atLeastMs);
        }
        console.send(SentinelPoll);
        EXPECT_EQ(console.readUntil(SentinelAnswer), SentinelAnswer);
    }

    // A late answer does not hold up the next device: the console has moved on.
    ASSERT_EQ(busim.command("once 5 XX 1 300"), "ok");
    console.send(poll5);
    console.send(SentinelPoll);
    EXPECT_EQ(console.readUntil(BuildTavoFrame(5, "XX", "1")), SentinelAnswer + BuildTavoFrame(5, "XX", "1"));
}

TEST_F(BusimTest, CommandsAndOptionsAreChecked)
{
    BusimProcess busim({});
    struct Command {
        QByteArray line;
        QByteArray reply; // the whole reply, or its start for errors
    };
    const QList<Command> commands = {
        {"answer 3 XX 0", "ok"},
        {"answer 255 0B 1000 20", "ok"},
        {"  once   0x0f  E5 000001234  ", "ok"},
        {"answer 0 XX 0", "ok"},
        {"silent 3", "ok"},
        {"raw 02 41 4A", "ok"},
        {"raw 02414a", "ok"},
        {"answer 256 XX 0", "error: address"},
        {"answer 0x100 XX 0", "error: address"},
        {"answer -1 XX 0", "error: address"},
        {"answer 3 X 0", "error: code"},
        {"answer 3 XXX 0", "error: code"},
        {"answer 3 XX 1234567890", "error: data"},
        {"answer 3 XX 0 -5", "error: delay"},
        {"answer 3 XX 0 5ms", "error: delay"},
        {"once 3 XX", "error: usage"},
        {"answer 3 XX 0 5 6", "error: usage"},
        {"silent", "error: usage"},
        {"silent three", "error: usage"},
        {"raw", "error: usage"},
        {"raw 0G", "error: usage"},
        {"raw 024", "error: usage"},
        {"quit now", "error: usage"},
        {"hello", "error: unknown command"},
    };
    for (const Command& c : commands) {
        const QByteArray reply = busim.command(c.line);
        if (c.reply == "ok")
            EXPECT_EQ(reply, "ok") << c.line.constData();
        else
            EXPECT_TRUE(reply.startsWith(c.reply)) << c.line.constData() << " -> " << reply.constData();
    }
    EXPECT_EQ(busim.command("quit"), "ok");
    EXPECT_TRUE(busim.process().waitForFinished(3000));
    EXPECT_EQ(busim.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(busim.process().exitCode(), 0);

    const QList<QByteArray> badOptions = {"3", "3=XX", "3=XX:0@", "3=XX:0@x", "300=XX:0", "3=X:0", "3=XX:1234567890",
                                          "=XX:0"};
    for (const QByteArray& option : badOptions) {
        QProcess p;
        p.start(Busim, {"--answer", QString::fromLatin1(option)});
        ASSERT_TRUE(p.waitForFinished(3000)) << option.constData();
        EXPECT_EQ(p.exitCode(), 2) << option.constData();
        EXPECT_TRUE(p.readAllStandardError().startsWith("busim: --answer: ")) << option.constData();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << option.constData();
    }
}

namespace {

QList<QByteArray> withoutStamps(const QByteArray& log)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : log.split('\n'))
        if (!line.isEmpty())
            lines.append(line.startsWith("T=") ? line.mid(line.indexOf(' ') + 1) : line);
    return lines;
}

// User plus system CPU time of a process, in clock ticks.
long cpuTicks(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Fields after the command name, which ends with the last ')': state is field 3, utime 14, stime 15.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

} // namespace

TEST_F(BusimTest, LogsToAFileAndServesTheConsoleAgainAfterItReopens)
{
    QTemporaryDir dir;
    const QByteArray logPath = dir.filePath("bus.log").toLocal8Bit();
    const QByteArray linkPath = dir.filePath("ttyBUS").toLocal8Bit();
    {
        QFile earlier(QString::fromLocal8Bit(logPath));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier run\n");
    }
    ASSERT_EQ(::symlink("/nonexistent/stale", linkPath.constData()), 0);

    BusimProcess busim({"--log", logPath, "--link", linkPath, "--answer", "3=XX:0"});
    char target[256] = {};
    ASSERT_GT(::readlink(linkPath.constData(), target, sizeof target - 1), 0);
    EXPECT_EQ(QByteArray(target), busim.device);

    const QByteArray poll3 = BuildTavoFrame(3, "EE", "0");
    const QByteArray answer3 = BuildTavoFrame(3, "XX", "0");
    {
        ConsoleEnd console(linkPath);
        ASSERT_EQ(busim.command("raw 02 41 5C 0D"), "ok");
        EXPECT_EQ(console.readUntil("\r"), "\x02" "A\\\r");
        console.send(poll3);
        EXPECT_EQ(console.readUntil(answer3), answer3);
    }
    // The console closes the port and opens it again later.
    QThread::msleep(300);
    {
        ConsoleEnd console(linkPath);
        console.send(poll3);
        EXPECT_EQ(console.readUntil(answer3), answer3);
    }

    busim.process().terminate();
    ASSERT_TRUE(busim.process().waitForFinished(3000));
    EXPECT_EQ(busim.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(busim.process().exitCode(), 0);
    struct stat st{};
    EXPECT_NE(::lstat(linkPath.constData(), &st), 0) << "the link is removed on exit";
    EXPECT_TRUE(busim.process().readAllStandardOutput().isEmpty()) << "log lines go to the file only";

    QFile log(QString::fromLocal8Bit(logPath));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> expected = {
        "earlier run",
        "TX \\x02A\\x5C\\x0D",
        "RX " + escaped(poll3) + " ok",
        "TX " + escaped(answer3),
        "RX " + escaped(poll3) + " ok",
        "TX " + escaped(answer3),
    };
    EXPECT_EQ(withoutStamps(log.readAll()), expected);
}

TEST_F(BusimTest, ServesAGivenTtyAndOutlivesItsHangUpWithoutSpinning)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC); // busim must not inherit it
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QByteArray slave = ptsname(master);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    auto console = std::make_unique<ConsoleEnd>(master);

    BusimProcess busim({"--device", slave, "--answer", "7=XX:0"});
    EXPECT_EQ(busim.device, slave);
    console->send(BuildTavoFrame(7, "EE", "0"));
    EXPECT_EQ(console->readUntil(BuildTavoFrame(7, "XX", "0")), BuildTavoFrame(7, "XX", "0"));

    // The other side vanishes: busim's descriptor stays in hang-up from now on.
    console.reset();
    QThread::msleep(200);
    const long before = cpuTicks(busim.process().processId());
    QThread::msleep(1000);
    const long after = cpuTicks(busim.process().processId());
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, sysconf(_SC_CLK_TCK) / 5) << "busim must wait, not spin, on a hung-up line";
    EXPECT_EQ(busim.command("answer 7 XX 1"), "ok");

    ::kill(pid_t(busim.process().processId()), SIGINT);
    ASSERT_TRUE(busim.process().waitForFinished(3000));
    EXPECT_EQ(busim.process().exitCode(), 0);
}

TEST_F(BusimTest, RefusesWhatItCannotServe)
{
    QTemporaryDir dir;
    const QString precious = dir.filePath("precious.txt");
    {
        QFile f(precious);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    struct Case {
        const char* what;
        QStringList args;
        QByteArray error;
    };
    const QList<Case> cases = {
        {"a device that does not exist", {"--device", dir.filePath("none")}, "busim: " + dir.filePath("none").toLocal8Bit()},
        {"a device that is not a tty", {"--device", "/dev/null"}, "busim: /dev/null is not a terminal"},
        {"a link over a regular file", {"--link", precious}, "busim: " + precious.toLocal8Bit() + " exists and is not a symlink"},
        {"a stray argument", {"extra"}, "busim: unexpected argument: extra"},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(Busim, c.args);
        ASSERT_TRUE(p.waitForFinished(3000)) << c.what;
        EXPECT_NE(p.exitCode(), 0) << c.what;
        EXPECT_TRUE(p.readAllStandardError().startsWith(c.error)) << c.what;
    }
    QFile f(precious);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep me");
}
