#include "Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>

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
