#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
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
