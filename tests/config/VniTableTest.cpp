#include "ReadOnlyPath.h"
#include "VniTable.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LoadVniTableTest : public ::testing::Test {
protected:
    void write(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path() const { return dir.filePath(VniCodeTable::kFileName); }
    static QByteArray lines(int count, const char* end = "\r\n")
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += "a" + QByteArray::number(i) + end;
        return out;
    }

    QTemporaryDir dir;
    VniCodeTable table;
};

} // namespace

TEST_F(LoadVniTableTest, MissingFileIsCreatedEmptyAndLeavesTheTableEmpty)
{
    ASSERT_TRUE(LoadVniTable(dir.path(), table));
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(QFile(path()).size(), 0);
    EXPECT_TRUE(table.entry(28).isEmpty());
    ASSERT_TRUE(LoadVniTable(dir.path(), table)) << "the empty file is a valid, empty table";
}

TEST_F(LoadVniTableTest, EachLineFillsTheNextCodeAndAFullTableLoads)
{
    write(lines(228));
    ASSERT_TRUE(LoadVniTable(dir.path(), table));
    EXPECT_EQ(table.entry(28), "a0");
    EXPECT_EQ(table.entry(255), "a227");
    EXPECT_TRUE(table.entry(27).isEmpty());
    EXPECT_TRUE(table.entry(256).isEmpty());
}

TEST_F(LoadVniTableTest, LineEndsAndTheLastLine)
{
    struct Case {
        QByteArray file;
        QList<QByteArray> entries; // codes 28, 29, 30, 31
    };
    const Case cases[] = {
        {"a\xF9\r\nb\r\nc", {"a\xF9", "b", "c", ""}},      // a last line without CR LF counts
        {"a\r\nb\r\n", {"a", "b", "", ""}},                  // the end after the last line adds none
        {"a\r\n\r\nc\r\n", {"a", "", "c", ""}},              // an empty line is an empty entry
        {"a\nb\rc\r\n", {"a", "b", "c", ""}},                // lone LF or CR end a line too
        {QByteArray("\x00\xFF\r\n", 4), {QByteArray("\x00\xFF", 2), "", "", ""}}, // bytes as they are
    };
    for (const Case& c : cases) {
        write(c.file);
        ASSERT_TRUE(LoadVniTable(dir.path(), table)) << c.file.toStdString();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(table.entry(28 + i), c.entries[i]) << c.file.toStdString() << " code " << 28 + i;
    }
    write(lines(228, "\r\n").chopped(2)); // the 228th line without its end
    EXPECT_TRUE(LoadVniTable(dir.path(), table));
}

TEST_F(LoadVniTableTest, A229thLineHugeOrGarbageFilesFail)
{
    write(lines(229));
    EXPECT_FALSE(LoadVniTable(dir.path(), table));
    EXPECT_TRUE(table.entry(28).isEmpty());

    write(lines(228) + "x"); // a 229th line without its end
    EXPECT_FALSE(LoadVniTable(dir.path(), table));

    QByteArray garbage(1024 * 1024, '\0');
    QRandomGenerator rng(228);
    for (char& c : garbage)
        c = char(rng.bounded(256));
    write(garbage);
    EXPECT_FALSE(LoadVniTable(dir.path(), table));

    // 100 MB: refused after reading no more than the limit.
    QFile huge(path());
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(100LL * 1024 * 1024));
    huge.close();
    EXPECT_FALSE(LoadVniTable(dir.path(), table));

    // An endless device in its place: refused, not read.
    QFile::remove(path());
    ASSERT_TRUE(QFile::link("/dev/zero", path()));
    EXPECT_FALSE(LoadVniTable(dir.path(), table));

    // A folder where the file should be cannot be read.
    QFile::remove(path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(VniCodeTable::kFileName));
    EXPECT_FALSE(LoadVniTable(dir.path(), table));
}

TEST_F(LoadVniTableTest, ReadOnlyFileAndFolder)
{
    // An installed read-only table in a read-only folder loads: it is never opened
    // for writing.
    write("x\r\n");
    {
        ReadOnlyPath file(path());
        ReadOnlyPath folder(dir.path());
        if (!file.ok() || !folder.ok())
            GTEST_SKIP() << "cannot make read-only files here";
        ASSERT_TRUE(LoadVniTable(dir.path(), table));
        EXPECT_EQ(table.entry(28), "x");
    }
    QFile::remove(path());
    ReadOnlyPath folder(dir.path());
    if (!folder.ok())
        GTEST_SKIP() << "cannot make a read-only folder here";
    EXPECT_FALSE(LoadVniTable(dir.path(), table)) << "missing and cannot be created";
    EXPECT_FALSE(QFile::exists(path()));
}
