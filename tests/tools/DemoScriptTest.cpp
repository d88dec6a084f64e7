// scripts/demo's guard against a second demo in the same checkout, a stop during its
// build, and the files it writes for a first run, without building or starting the
// programs.
#include "PagesFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return permissions == QFile::Permissions() || f.setPermissions(permissions);
}

// A process id that no process holds any more.
qint64 endedProcessId()
{
    QProcess p;
    p.start("true", {});
    p.waitForStarted();
    const qint64 id = p.processId();
    p.waitForFinished();
    return id;
}

// A copy of the demo in a checkout of its own, whose install step leaves a mark and
// stops it: a demo that gets that far would go on to build and start the programs.
struct Checkout {
    Checkout()
    {
        QDir(top.path()).mkpath("scripts");
        QDir(top.path()).mkpath("demo");
        EXPECT_TRUE(QFile::copy(TEST_SCRIPTS_DIR "/demo", path("scripts/demo")));
        EXPECT_TRUE(writeFile(path("scripts/install-deps"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/../installing\"\nexit 1\n",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString path(const QString& name) const { return QDir(top.path()).filePath(name); }

    QTemporaryDir top;
};

// Whether a process runs (a zombie no longer does).
bool running(qint64 pid)
{
    const QByteArray stat = readAll(QString("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.mid(end + 2, 1) != "Z";
}

} // namespace

// A stop during the first build ends the demo there: the build is ended whole and none
// of the programs starts, whether the terminal's Ctrl+C reaches the whole foreground
// group or a signal reaches the script alone (which waited for the build, then went on).
TEST(DemoScript, AStopDuringTheBuildEndsItWithoutStartingThePrograms)
{
    const struct {
        const char* what;
        int signal;
        bool toGroup; // the script's whole process group, as the terminal's Ctrl+C
    } cases[] = {
        {"Ctrl+C in its terminal", SIGINT, true},
        {"SIGINT to the script", SIGINT, false},
        {"SIGTERM to the script", SIGTERM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Checkout checkout;
        const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        ASSERT_TRUE(writeFile(checkout.path("scripts/install-deps"), "#!/bin/sh\nexit 0\n", executable));
        // A build that takes a minute and names its process; programs that leave a mark.
        QDir(checkout.top.path()).mkpath("stubs");
        QDir(checkout.top.path()).mkpath("build/bin");
        ASSERT_TRUE(writeFile(checkout.path("stubs/cmake"),
                              "#!/bin/sh\n"
                              "case \" $* \" in *\" --build \"*) echo $$ > \"$(dirname \"$0\")/../building\"; exec sleep 60;; esac\n",
                              executable));
        for (const char* program : {"busim", "kesmar", "ostrel"})
            ASSERT_TRUE(writeFile(checkout.path(QString("build/bin/") + program),
                                  QByteArray("#!/bin/sh\ntouch \"$(dirname \"$0\")/../../started\"\n"), executable));

        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", checkout.path("stubs") + ":" + env.value("PATH"));
        demo.setProcessEnvironment(env);
        // As from a terminal: a process group of its own, SIGINT not ignored.
        demo.setChildProcessModifier([] {
            ::setpgid(0, 0);
            std::signal(SIGINT, SIG_DFL);
        });
        demo.start(checkout.path("scripts/demo"), {});
        ASSERT_TRUE(demo.waitForStarted());
        const pid_t script = pid_t(demo.processId());
        for (int i = 0; i < 1000 && readAll(checkout.path("building")).isEmpty() && demo.state() == QProcess::Running; ++i)
            QThread::msleep(20);
        const qint64 build = readAll(checkout.path("building")).trimmed().toLongLong();
        ASSERT_GT(build, 0) << "the build never started: " << demo.readAllStandardError().constData();

        ::kill(c.toGroup ? -script : script, c.signal);
        const bool ended = demo.waitForFinished(20000);
        if (!ended)
            ::kill(-script, SIGKILL);
        for (int i = 0; i < 500 && running(build); ++i)
            QThread::msleep(20);
        const bool buildRunning = running(build);
        if (buildRunning)
            ::kill(pid_t(build), SIGKILL);
        demo.waitForFinished();

        EXPECT_TRUE(ended) << "the demo went on after the stop";
        EXPECT_FALSE(buildRunning) << "the build went on after the demo ended";
        EXPECT_TRUE(demo.exitStatus() == QProcess::CrashExit || demo.exitCode() != 0) << "a stop reported as success";
        EXPECT_FALSE(QFileInfo::exists(checkout.path("started"))) << "a program was started";
    }
}

// A second demo finds the running one before it touches anything, names its process
// and ends with exit code 2: the first one's bus log, bus link and FIFO stay as they
// were. A lock left by a demo that ended stops nobody.
TEST(DemoScript, ASecondDemoInTheSameCheckoutLeavesTheFirstUntouched)
{
    const qint64 ended = endedProcessId();
    const struct {
        const char* what;
        bool held;          // the lock held by a running process
        bool namesItself;   // the lock file names that process, else one that ended
        QByteArray says;    // on stderr, with %1 for the process named
    } cases[] = {
        {"a demo running", true, true, "demo: a demo is already running in this checkout (process %1)"},
        {"its programs left running", true, false, "demo: programs of an earlier demo in this checkout (process %1, ended) still run"},
        {"a demo that ended", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Checkout checkout;
        const QString demo = checkout.path("demo");
        ASSERT_TRUE(writeFile(demo + "/bus.log", "T=5 RX \\x02255...\n"));
        ASSERT_TRUE(QFile::link("/dev/pts/ptmx", demo + "/bus"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(demo + "/busim.in").constData(), 0600), 0);

        QProcess first; // holds the demo's lock as a running demo does
        if (c.held) {
            first.start("flock", {demo + "/.demo.lock", "sleep", "60"});
            ASSERT_TRUE(first.waitForStarted());
            // Held once a try of our own fails.
            for (int i = 0; i < 250 && QProcess::execute("flock", {"-n", demo + "/.demo.lock", "true"}) == 0; ++i)
                QThread::msleep(20);
        }
        const qint64 named = c.namesItself ? first.processId() : ended;
        ASSERT_TRUE(writeFile(demo + "/.demo.lock", QByteArray::number(named) + "\n"));

        QProcess second;
        second.start(checkout.path("scripts/demo"), {});
        ASSERT_TRUE(second.waitForStarted());
        const qint64 secondId = second.processId();
        ASSERT_TRUE(second.waitForFinished(20000));
        const QByteArray err = second.readAllStandardError();
        if (c.held) {
            EXPECT_EQ(second.exitCode(), 2);
            EXPECT_TRUE(err.startsWith(QString::fromLatin1(c.says).arg(named).toUtf8())) << err.constData();
            EXPECT_EQ(err.count('\n'), 1) << err.constData();
            EXPECT_FALSE(QFileInfo::exists(checkout.path("installing"))) << "went on to install and build";
            EXPECT_EQ(readAll(demo + "/bus.log"), "T=5 RX \\x02255...\n");
            EXPECT_TRUE(QFileInfo(demo + "/bus").isSymLink());
            EXPECT_TRUE(QFileInfo::exists(demo + "/busim.in"));
            EXPECT_EQ(readAll(demo + "/.demo.lock").trimmed(), QByteArray::number(named));
        } else {
            EXPECT_TRUE(QFileInfo::exists(checkout.path("installing"))) << err.constData();
            EXPECT_EQ(readAll(demo + "/.demo.lock").trimmed(), QByteArray::number(secondId));
        }
        first.kill();
        first.waitForFinished();
    }
}

// The demo's files for a first run, each only where there is none: the board's
// running text is a welcome line (the board drops the file's first three characters),
// not the built-in "UniLabel"; a second run and a user's own files are left alone.
TEST(DemoScript, WritesItsFilesOnlyWhereThereAreNoneAndTheBoardWelcomes)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString board = dir.filePath("board");
    const auto demoFiles = [&] {
        QProcess p;
        p.start(TEST_SCRIPTS_DIR "/demo-files", {data, board});
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
        return p.readAllStandardOutput();
    };
    EXPECT_EQ(demoFiles(), "time.tmr (service hours: the whole day)\n"
                           "groups.txt (counter 3 serves key 2)\n"
                           "pages/title.txt in the board folder (a welcome line)\n");
    const QByteArray title = readAll(board + "/pages/title.txt");
    const std::optional<QString> running = runningTextFromTitle(title);
    ASSERT_TRUE(running.has_value());
    EXPECT_TRUE(running->startsWith("Welcome!")) << running->toStdString();
    EXPECT_TRUE(title.endsWith("\"\r\n"));

    EXPECT_EQ(demoFiles(), "");
    EXPECT_EQ(readAll(board + "/pages/title.txt"), title);

    ASSERT_TRUE(writeFile(board + "/pages/title.txt", "\"xyzOur own text\"\r\n"));
    QFile::remove(data + "/time.tmr");
    EXPECT_EQ(demoFiles(), "time.tmr (service hours: the whole day)\n");
    EXPECT_EQ(readAll(board + "/pages/title.txt"), "\"xyzOur own text\"\r\n");
}
