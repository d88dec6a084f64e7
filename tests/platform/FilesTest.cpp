#include "Files.h"
#include "QtFileWriter.h"
#include "TestApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(Files, AtomicWriteReplacesAndFailedWriteKeepsOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QByteArray got;
    EXPECT_EQ(Files::read(path, &got), Files::ReadResult::Missing);

    ASSERT_TRUE(Files::writeAtomic(path, "old contents\r\n"));
    Files::failWritesAfterBytesForTesting(3);
    EXPECT_FALSE(Files::writeAtomic(path, "new contents that fail halfway\r\n"));
    Files::failWritesAfterBytesForTesting(-1);
    ASSERT_EQ(Files::read(path, &got), Files::ReadResult::Ok);
    EXPECT_EQ(got, "old contents\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"}) << "no temporary file left";

    ASSERT_TRUE(Files::writeAtomic(path, "new"));
    ASSERT_EQ(Files::read(path, &got), Files::ReadResult::Ok);
    EXPECT_EQ(got, "new");
}

TEST(Files, FolderIsUnreadableNotMissing)
{
    QTemporaryDir dir;
    QByteArray got;
    EXPECT_EQ(Files::read(dir.path(), &got), Files::ReadResult::Unreadable);
}

TEST(Files, ReadsOnlyRegularFilesAndNeverBlocks)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("time.tmr");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"FIFO with no writer", fifo},
        {"folder", dir.path()},
        {"character device", QStringLiteral("/dev/null")},
    };
    for (const auto& c : cases) {
        // A read that blocks would hang the program: run it aside and give up on it.
        auto done = std::make_shared<std::promise<Files::ReadResult>>();
        std::future<Files::ReadResult> result = done->get_future();
        std::thread([done, path = c.path] {
            QByteArray got;
            done->set_value(Files::read(path, &got));
        }).detach();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready) << c.name << " blocked";
        EXPECT_EQ(result.get(), Files::ReadResult::Unreadable) << c.name;
    }
}

TEST(Files, ReadStopsAtTheFormatsBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    const struct {
        qint64 size;
        qint64 bound;
        Files::ReadResult result;
        qint64 got;
    } cases[] = {
        {0, 10, Files::ReadResult::Ok, 0},
        {10, 10, Files::ReadResult::Ok, 10},
        {11, 10, Files::ReadResult::TooLarge, 10},
        {3 * 1024 * 1024, 100000, Files::ReadResult::TooLarge, 100000},
        {100000, 3 * 1024 * 1024, Files::ReadResult::Ok, 100000},
    };
    for (const auto& c : cases) {
        QByteArray bytes(c.size, 0);
        for (qint64 i = 0; i < c.size; ++i)
            bytes[i] = char('a' + i % 26);
        ASSERT_TRUE(Files::writeAtomic(path, bytes));
        QByteArray got;
        EXPECT_EQ(Files::read(path, &got, c.bound), c.result) << c.size << " of " << c.bound;
        EXPECT_EQ(got, bytes.left(c.got)) << c.size << " of " << c.bound;
    }
}

namespace {

// What the calls wrote on stderr.
QByteArray stderrOf(const std::function<void()>& calls)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("stderr"));
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    calls();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes to files larger than the bound fail with "File too large" for the calls,
// as a full disk fails them, root or not.
void withFileSizeLimit(rlim_t bytes, const std::function<void()>& calls)
{
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    calls();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace

// A save that fails says on stderr which file and why, once, however often it is
// tried again; after a save of that file succeeded, the next failure is said again.
TEST(Files, AFailedSaveIsSaidOnceUntilItSucceedsAgain)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("240513num.txt");
    const QString gone = dir.filePath("gone/groups.txt");
    const QByteArray day(100000, 'd');
    const struct {
        const char* what;
        QString path;
        std::function<bool()> failingSave;
        std::function<void()> mend;
        std::function<void()> breakAgain;
        QByteArray reason;
    } cases[] = {
        {"a full disk", big,
         [&] {
             bool ok = true;
             withFileSizeLimit(4096, [&] { ok = Files::writeAtomic(big, day); });
             return ok;
         },
         [] {}, [] {}, "File too large"},
        {"a folder that is gone", gone, [&] { return Files::writeAtomic(gone, "x"); },
         [&] { QDir(dir.path()).mkpath("gone"); }, [&] { QDir(dir.filePath("gone")).removeRecursively(); },
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray line = "could not save " + QFile::encodeName(QDir::toNativeSeparators(c.path)) + ": ";
        bool anySaved = false;
        QByteArray said = stderrOf([&] {
            for (int i = 0; i < 3; ++i)
                anySaved |= c.failingSave();
        });
        EXPECT_FALSE(anySaved);
        EXPECT_EQ(said.count(line), 1) << said.constData();
        EXPECT_TRUE(said.contains(line + c.reason)) << said.constData();
        EXPECT_EQ(said.count('\n'), 1) << "one line";

        // Saved once, the next failure is news again.
        c.mend();
        said = stderrOf([&] {
            EXPECT_TRUE(Files::writeAtomic(c.path, "ok"));
            c.breakAgain();
            EXPECT_FALSE(c.failingSave());
        });
        EXPECT_EQ(said.count(line), 1) << said.constData();
    }
}

// The folder lock: a second process is refused and told who holds it; when the
// holder dies, however it dies, the lock is free.
TEST(Files, TheLockIsRefusedToASecondProcessAndFreedWhenTheHolderDies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        qint64 pid = 0;
        QString reason;
        const char ok = Files::lockForProcess(path, &pid, &reason) == Files::LockResult::Taken ? 'y' : 'n';
        [[maybe_unused]] const auto n = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    qint64 pid = 0;
    QString reason;
    EXPECT_EQ(Files::lockForProcess(path, &pid, &reason), Files::LockResult::HeldByOther);
    EXPECT_EQ(pid, holder);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(Files::lockForProcess(path, &pid, &reason), Files::LockResult::Taken);
    // Where no lock file can be made, the caller is told why.
    EXPECT_EQ(Files::lockForProcess(dir.filePath("no/such/.lock"), &pid, &reason), Files::LockResult::Unavailable);
    EXPECT_FALSE(reason.isEmpty());
    ::close(ready[0]);
    ::close(ready[1]);
}

// Two damaged copies of one file kept aside in the same second both stay: the
// second gets a number instead of taking the first one's name. Where the file
// system has no hard links the file is renamed aside instead, and that rename must
// never replace a copy kept before either.
TEST(Files, CopiesKeptAsideInTheSameSecondAreAllKept)
{
    const struct {
        const char* fileSystem;
        bool noLinks;
        bool noRenameFlags;
    } fileSystems[] = {
        {"hard links", false, false},
        {"no hard links: a rename that replaces no name", true, false},
        {"no hard links, no rename flags: a plain rename", true, true},
    };
    for (const auto& fs : fileSystems) {
        SCOPED_TRACE(fs.fileSystem);
        QTemporaryDir dir;
        const QString path = dir.filePath("140513num.txt");
        const QDateTime now(QDate(2014, 5, 13), QTime(10, 0, 7));
        const QString base = path + ".damaged-20140513-100007";
        const struct {
            QByteArray content;
            QString keptAs;
        } cases[] = {
            {"first damaged copy", base},
            {"second, the same second", base + "-2"},
            {"third", base + "-3"},
        };
        struct RealFileSystemAfter {
            ~RealFileSystemAfter() { Files::refuseLinksForTesting(false, false); }
        } realFileSystemAfter;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.content.constData());
            ASSERT_TRUE(Files::writeAtomic(path, c.content));
            Files::refuseLinksForTesting(fs.noLinks, fs.noRenameFlags);
            QString aside;
            ASSERT_TRUE(Files::keepAside(path, now, &aside));
            Files::refuseLinksForTesting(false, false);
            EXPECT_EQ(aside.toStdString(), c.keptAs.toStdString());
        }
        for (const auto& c : cases) {
            QByteArray got;
            ASSERT_EQ(Files::read(c.keptAs, &got), Files::ReadResult::Ok);
            EXPECT_EQ(got.toStdString(), c.content.toStdString());
        }
    }
}

namespace {

// Runs the event loop until done() holds, at most timeoutMs.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

QByteArray contentOf(const QString& path)
{
    QByteArray got;
    Files::read(path, &got);
    return got;
}

// The rename reaches the disk only with a sync of the folder that holds the file,
// after the rename: without it a power cut can bring the old file back.
TEST(Files, TheFolderIsSyncedAfterTheRename)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("groups.txt");
    ASSERT_TRUE(Files::writeAtomic(path, "old"));
    QStringList synced; // what was synced, and what the file held then
    Files::observeSyncsForTesting([&](const QString& p) { synced << p + " holding " + contentOf(path); });
    const bool written = Files::writeAtomic(path, "new");
    Files::observeSyncsForTesting(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(synced.join(" | ").toStdString(), (QFileInfo(dir.path()).canonicalFilePath() + " holding new").toStdString());
}

// The real writer, a day file with old contents, and the test hooks back to
// their idle state afterwards, whatever the test did.
class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(Files::writeAtomic(path, "old"));
    }
    void TearDown() override
    {
        Files::delaySyncsForTesting(0);
        Files::failWritesAfterBytesForTesting(-1);
        Files::observeWritesForTesting(nullptr);
        QString busy;
        writer.finish(10000, &busy);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("140513num.txt");
    QtFileWriter writer;
};

} // namespace

// A sync that takes 800 ms (a busy disk) runs on the writer's thread: the
// interface thread's 10 ms timer goes on ticking meanwhile, and the save lands,
// told on the interface thread.
TEST_F(FileWriterTest, ASlowSyncDoesNotHoldTheInterfaceThread)
{
    const QByteArray day(527906, 'd');

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1, longestGap = 0;
    int ticksWhileOld = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        ticksWhileOld += contentOf(path) == "old" ? 1 : 0;
    });
    ticks.start(10);
    runEventsUntil([&] { return lastTick >= 0; }, 1000);

    Files::delaySyncsForTesting(800);
    std::optional<bool> told;
    std::thread::id toldOn;
    QElapsedTimer saving;
    saving.start();
    writer.write(path, day, [&](bool written) {
        told = written;
        toldOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(runEventsUntil([&] { return told.has_value(); }, 5000));
    const qint64 took = saving.elapsed();
    ticks.stop();

    EXPECT_TRUE(*told);
    EXPECT_EQ(toldOn, std::this_thread::get_id()) << "told on the interface thread";
    EXPECT_EQ(contentOf(path), day) << "the save landed";
    EXPECT_GE(took, 800) << "the slow sync ran while the timer was watched";
    EXPECT_GT(ticksWhileOld, 20) << "the timer ticked while the save was syncing";
    // Blocked, the timer would miss the whole 800 ms.
    EXPECT_LT(longestGap, 400) << "the interface thread stalled for " << longestGap << " ms";
}

// Files are written in the order they were handed over; newer bytes of a file
// still waiting replace the older ones in their place, and the older ones' done
// is never told.
TEST_F(FileWriterTest, WritesInOrderAndTheNewestBytesOfAWaitingFileReplaceTheOlder)
{
    const auto file = [&](const char* name) { return dir.filePath(name); };
    std::mutex m;
    QStringList written; // told on the writer's thread
    Files::observeWritesForTesting([&](const QString& p) {
        std::lock_guard lock(m);
        written << QFileInfo(p).fileName();
    });
    QStringList told;
    const auto tell = [&](const char* what) { return [&told, what](bool ok) { told << (what + QString(ok ? "" : " failed")); }; };
    Files::delaySyncsForTesting(300); // the first file is still syncing while the rest are handed over
    writer.write(file("x"), "x1", tell("x1"));
    QThread::msleep(100);
    writer.write(file("a"), "a1", tell("a1"));
    writer.write(file("b"), "b1", tell("b1"));
    writer.write(file("a"), "a2", tell("a2"));
    writer.write(file("x"), "x2", tell("x2")); // x1 is being written: x2 comes after it
    QString busy;
    ASSERT_TRUE(writer.finish(10000, &busy));
    EXPECT_EQ(written, (QStringList{"x", "a", "b", "x"}));
    EXPECT_EQ(told, (QStringList{"x1", "a2", "b1", "x2"}));
    EXPECT_EQ(contentOf(file("a")), "a2");
    EXPECT_EQ(contentOf(file("x")), "x2");
}

// finish returns once the last write is done and told, not at its bound: an exit
// would otherwise sit out the whole bound on every close.
TEST_F(FileWriterTest, FinishReturnsOnceTheWritesAreDone)
{
    Files::delaySyncsForTesting(300); // still syncing when finish starts waiting
    std::optional<bool> told;
    writer.write(path, "new", [&](bool written) { told = written; });
    QElapsedTimer waited;
    waited.start();
    QString busy;
    EXPECT_TRUE(writer.finish(60000, &busy));
    EXPECT_LT(waited.elapsed(), 30000) << "finish sat out its bound";
    EXPECT_EQ(told, true) << "told before finish returned";
    EXPECT_EQ(contentOf(path), "new");
}

// A disk that hangs: the exit's wait for the writer gives up at its bound and
// names the file; the file keeps its old contents whole.
TEST_F(FileWriterTest, AHungWriteIsGivenUpAtTheBoundAndNamed)
{
    Files::delaySyncsForTesting(1500);
    writer.write(path, "new", {});
    QElapsedTimer waited;
    waited.start();
    QString busy;
    EXPECT_FALSE(writer.finish(300, &busy));
    EXPECT_LT(waited.elapsed(), 2000);
    EXPECT_EQ(busy, path);
    EXPECT_EQ(contentOf(path), "old");
    Files::delaySyncsForTesting(0);
    EXPECT_TRUE(writer.finish(10000, &busy)); // the disk came back
    EXPECT_EQ(contentOf(path), "new");
}
