#include "Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
