#include "ConfigStores.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(TEST_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray fileIn(const QTemporaryDir& dir, const char* name)
{
    QByteArray bytes;
    Files::read(dir.filePath(QString::fromLatin1(name)), &bytes);
    return bytes;
}

void putFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    ASSERT_TRUE(Files::writeAtomic(dir.filePath(QString::fromLatin1(name)), bytes));
}

void addEntries(CounterList& list, const QList<QByteArray>& entries)
{
    for (const QByteArray& e : entries) {
        ASSERT_TRUE(list.setEditText(e));
        ASSERT_TRUE(list.add());
    }
}

} // namespace

TEST(GroupConfig, WorkedExampleIsWrittenByteForByte)
{
    GroupConfig g;
    addEntries(g.cboTables(0), {"1", "2", "3"});
    addEntries(g.cboTables(1), {"4"});
    addEntries(g.cboDirect(0), {"5", "12"});
    ASSERT_TRUE(g.setTxtTable(0, "5"));
    g.setChkDirect(true);
    g.setOptLenNum(0, true);
    const QByteArray expected = fixture("groups_example.txt");
    EXPECT_EQ(g.save(), expected);
    EXPECT_EQ(g.save().count("\r\n"), 87);

    // And reads back to the same settings, entries now in their stored two characters.
    GroupConfig back;
    back.load(expected);
    EXPECT_EQ(back.save(), expected);
    EXPECT_EQ(back.cboTables(0).entries(), (QList<QByteArray>{"01", "02", "03"}));
    EXPECT_EQ(back.cboTables(0).editText(), "01");
    EXPECT_EQ(back.cboDirect(0).entries(), (QList<QByteArray>{"05", "12"}));
    EXPECT_EQ(back.txtTable(0), "5");
    EXPECT_EQ(back.chkDirect(), 1);
    EXPECT_EQ(back.chkSort(), 0);
    EXPECT_TRUE(back.optLenNum(0));
    EXPECT_FALSE(back.optLenNum(1));
}

TEST(ConfigStores, NoFilesGiveDefaultsAndWriteTheDefaultFiles)
{
    QTemporaryDir dir;
    ConfigStores stores(dir.path());
    const GroupConfig& g = stores.groups();
    EXPECT_EQ(g.txtNumInDirect(0), "9");
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(g.txtNumInDirect(i), "10");
    EXPECT_EQ(g.txtTable(3), "");
    EXPECT_EQ(g.txtKeyMap(6), "");
    EXPECT_EQ(g.chkDirect(), 0);
    EXPECT_FALSE(g.optLenNum(0) || g.optLenNum(1));
    EXPECT_TRUE(g.cboTables(19).entries().isEmpty());
    EXPECT_EQ(stores.floors().txtStair(1), "");

    stores.unloadForExit();
    EXPECT_EQ(fileIn(dir, "groups.txt"), fixture("groups_default.txt"));
    EXPECT_EQ(fileIn(dir, "Secgroups.txt"), fixture("Secgroups_default.txt"));
    EXPECT_FALSE(QFile::exists(dir.filePath("stair.txt"))) << "floors are not written at exit";
    EXPECT_TRUE(stores.closeFloors());
    EXPECT_EQ(fileIn(dir, "stair.txt"), fixture("stair_default.txt"));
    EXPECT_EQ(fixture("groups_default.txt").count("\r\n"), 87);
    EXPECT_EQ(fixture("Secgroups_default.txt").count("\r\n"), 40);
}

TEST(GroupConfig, SortOptionLinesSecondOneWins)
{
    struct Case {
        const char* line86;
        const char* line87;
        bool option0;
        bool option1;
    };
    const Case cases[] = {
        {"True", "True", false, true},
        {"False", "False", false, false},
        {"True", "False", true, false},
        {"False", "True", false, true},
        {"true", "maybe", true, false}, // an unreadable line leaves the option as it was
    };
    const QByteArray head = fixture("groups_default.txt").left(fixture("groups_default.txt").lastIndexOf("\"False\"\r\n\"False\""));
    for (const Case& c : cases) {
        GroupConfig g;
        g.load(head + "\"" + c.line86 + "\"\r\n\"" + c.line87 + "\"\r\n");
        EXPECT_EQ(g.optLenNum(0), c.option0) << c.line86 << "/" << c.line87;
        EXPECT_EQ(g.optLenNum(1), c.option1) << c.line86 << "/" << c.line87;
    }
}

TEST(GroupConfig, SearchGroupsGivesTheLowestDirectGroup)
{
    struct Case {
        QList<QList<QByteArray>> groups; // direct lists 1..
        qint16 counter;
        qint16 group;
    };
    const Case cases[] = {
        {{{}, {"3"}, {}, {}, {"3"}}, 3, 2},
        {{{"1"}, {"2"}}, 3, 0},
        {{{"03"}}, 3, 1},
        {{{"A3"}}, 3, 0},
        {{{"A3", "3"}}, 3, 1}, // an unreadable entry matches nothing, the search goes on
        {{{}, {}, {}, {}, {}, {}, {"15"}}, 15, 7},
        {{{"1"}}, 0, 0},
    };
    for (const Case& c : cases) {
        GroupConfig g;
        for (int i = 0; i < c.groups.size(); ++i)
            addEntries(g.cboDirect(i), c.groups[i]);
        EXPECT_EQ(g.SearchGroups(c.counter), c.group) << "counter " << c.counter;
    }
}

TEST(GroupConfig, BoxesReadWithZerosInFront)
{
    GroupConfig g;
    ASSERT_TRUE(g.setTxtTable(1, "7"));
    ASSERT_TRUE(g.setTxtKeyMap(2, "3"));
    ASSERT_TRUE(g.setTxtNumInDirect(3, "x"));
    EXPECT_EQ(g.printKeyOfGroup(1), 9);
    EXPECT_EQ(g.printKeyOfGroup(2), 10);
    EXPECT_EQ(g.printKeyOfGroup(4), std::nullopt) << "letters cannot be read";
    EXPECT_EQ(g.counterOfTransferTarget(2), 7);
    EXPECT_EQ(g.counterOfTransferTarget(1), 0) << "an empty box reads 0";
    ASSERT_TRUE(g.setTxtTable(6, "12"));
    EXPECT_EQ(g.counterOfTransferTarget(7), 12) << "target 7 reads the last box";
    EXPECT_EQ(g.counterOfTransferTarget(8), std::nullopt);
    EXPECT_EQ(g.counterOfTransferTarget(0), std::nullopt);
    EXPECT_EQ(g.keyMapOfGroup(3), 3);
    EXPECT_EQ(g.keyMapOfGroup(0), std::nullopt);
    EXPECT_EQ(g.keyMapOfGroup(8), std::nullopt);
    EXPECT_FALSE(g.setTxtKeyMap(0, "a\"b"));
    EXPECT_FALSE(g.setTxtTable(7, "1"));
    EXPECT_TRUE(g.cboTables(20).entries().isEmpty());
}

TEST(SecondaryLists, ExampleAndEntriesOfTwoCharacters)
{
    SecondaryLists s;
    addEntries(s.cboTables(0), {"7"});
    EXPECT_EQ(s.save(), fixture("Secgroups_example.txt"));

    SecondaryLists back;
    back.load(fixture("Secgroups_example.txt"));
    EXPECT_EQ(back.cboTables(0).entries(), (QList<QByteArray>{"07"}));
    EXPECT_EQ(back.cboTables(0).names(7), CounterList::Naming::Named);
}

TEST(FloorTable, FieldsAreRightAlignedAndKeepTheirBlanks)
{
    FloorTable f;
    ASSERT_TRUE(f.setTxtStair(1, "1"));
    ASSERT_TRUE(f.setTxtStair(2, "1"));
    ASSERT_TRUE(f.setTxtStair(3, "2"));
    EXPECT_EQ(f.save(), fixture("stair_example.txt"));

    FloorTable back;
    back.load(fixture("stair_example.txt"));
    EXPECT_EQ(back.txtStair(1), " 1");
    EXPECT_EQ(back.txtStair(3), " 2");
    EXPECT_EQ(back.txtStair(4), "  ");
    EXPECT_EQ(back.txtStair(44), "  ");
    EXPECT_EQ(back.txtStair(45), "");
    EXPECT_EQ(back.save(), fixture("stair_example.txt"));

    ASSERT_TRUE(f.setTxtStair(44, "12"));
    EXPECT_FALSE(f.setTxtStair(5, "123")) << "the box takes two characters";
    EXPECT_FALSE(f.setTxtStair(5, "\""));
    EXPECT_FALSE(f.setTxtStair(0, "1"));
    EXPECT_TRUE(f.save().endsWith("12\"\r\n"));

    FloorTable shortFile;
    shortFile.load("\"1 2\"\r\n");
    EXPECT_EQ(shortFile.txtStair(1), "1 ");
    EXPECT_EQ(shortFile.txtStair(2), "2");
    EXPECT_EQ(shortFile.txtStair(3), "");
}

TEST(ConfigStores, EditsCountAtOnceAndACloseWritesAndReloads)
{
    QTemporaryDir dir;
    ConfigStores stores(dir.path());
    EXPECT_FALSE(stores.isGroupsLoaded());
    addEntries(stores.groups().cboTables(1), {"3"});
    EXPECT_TRUE(stores.isGroupsLoaded());
    EXPECT_EQ(stores.groups().cboTables(1).names(3), CounterList::Naming::Named) << "seen before any close";
    EXPECT_FALSE(QFile::exists(dir.filePath("groups.txt")));

    EXPECT_TRUE(stores.closeGroups());
    EXPECT_FALSE(stores.isGroupsLoaded());
    EXPECT_EQ(stores.groups().cboTables(1).entries(), (QList<QByteArray>{"03"})) << "re-read from the file";

    ASSERT_TRUE(stores.floors().setTxtStair(1, "1"));
    EXPECT_TRUE(stores.closeFloors());
    EXPECT_EQ(stores.floors().txtStair(1), " 1");

    // Floors read by the engine and never closed are not rewritten at exit.
    putFile(dir, "stair.txt", "\"junk\"\r\n");
    ConfigStores again(dir.path());
    EXPECT_EQ(again.floors().txtStair(1), "ju");
    ASSERT_TRUE(again.floors().setTxtStair(1, "9"));
    again.unloadForExit();
    EXPECT_EQ(fileIn(dir, "stair.txt"), "\"junk\"\r\n");
}

TEST(ConfigStores, ADialogClosingAfterTheExitLeavesTheFilesAlone)
{
    QTemporaryDir dir;
    ConfigStores stores(dir.path());
    std::shared_ptr<GroupConfig> openInDialog = stores.groupsShared();
    addEntries(openInDialog->cboTables(0), {"1"});
    stores.unloadForExit();
    const QByteArray written = fileIn(dir, "groups.txt");
    EXPECT_TRUE(written.startsWith("0\r\n\"01\"\r\n"));
    addEntries(openInDialog->cboTables(0), {"2"});
    EXPECT_FALSE(stores.closeGroups(openInDialog.get()));
    EXPECT_EQ(fileIn(dir, "groups.txt"), written);
}

TEST(ConfigStores, AWriteThatFailsHalfwayLeavesTheOldFileAndKeepsTheSettings)
{
    QTemporaryDir dir;
    putFile(dir, "groups.txt", fixture("groups_example.txt"));
    putFile(dir, "Secgroups.txt", fixture("Secgroups_example.txt"));
    ConfigStores stores(dir.path());
    addEntries(stores.groups().cboTables(5), {"9"});
    addEntries(stores.secondaryLists().cboTables(5), {"9"});

    Files::failWritesAfterBytesForTesting(20);
    stores.unloadForExit();
    Files::failWritesAfterBytesForTesting(-1);
    EXPECT_EQ(fileIn(dir, "groups.txt"), fixture("groups_example.txt"));
    EXPECT_EQ(fileIn(dir, "Secgroups.txt"), fixture("Secgroups_example.txt"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
    ASSERT_TRUE(stores.isGroupsLoaded()) << "the edit is not lost with the failed write";
    EXPECT_EQ(stores.groups().cboTables(5).names(9), CounterList::Naming::Named);

    stores.unloadForExit();
    EXPECT_TRUE(fileIn(dir, "groups.txt").contains("\"09\""));
    EXPECT_TRUE(fileIn(dir, "Secgroups.txt").contains("\"09\""));
}

TEST(ConfigStores, AFileThatCouldNotBeReadIsNotReplacedByDefaults)
{
    QTemporaryDir dir;
    // A folder in the file's place cannot be read; swap in a file afterwards to see
    // whether the exit would have replaced it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("groups.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Secgroups.txt"));
    ConfigStores stores(dir.path());
    EXPECT_EQ(stores.groups().txtNumInDirect(0), "9");
    stores.secondaryLists();
    addEntries(stores.secondaryLists().cboTables(0), {"4"}); // the operator did change this one
    ASSERT_TRUE(QDir(dir.path()).rmdir("groups.txt"));
    ASSERT_TRUE(QDir(dir.path()).rmdir("Secgroups.txt"));
    putFile(dir, "groups.txt", "settings we could not read\r\n");

    stores.unloadForExit();
    EXPECT_EQ(fileIn(dir, "groups.txt"), "settings we could not read\r\n");
    EXPECT_FALSE(stores.isGroupsLoaded()) << "the next use tries the file again";
    EXPECT_TRUE(fileIn(dir, "Secgroups.txt").startsWith("0\r\n\"04\"\r\n"));
}

TEST(ConfigStores, ADamagedCountOrAHugeFileDoesNotGrowTheSettings)
{
    struct Case {
        const char* name;
        const char* file;
        QByteArray content;
        qint64 atMostAfterExit; // bytes of the file after the exit wrote it
    };
    QByteArray counts = fixture("groups_default.txt");
    counts.replace("-1\r\n\"\"", "32767\r\n\"\""); // every list: a huge count, no entries
    QByteArray secCounts = fixture("Secgroups_default.txt");
    secCounts.replace("-1\r\n\"\"", "32767\r\n\"\"");
    const QByteArray huge = fixture("groups_example.txt") + QByteArray(3 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"count 32767 in groups.txt", "groups.txt", counts, 2 * counts.size()},
        {"count 32767 in Secgroups.txt", "Secgroups.txt", secCounts, 2 * secCounts.size()},
        // Larger than the format can hold: damaged, read up to the bound, kept as it is.
        {"3 MB groups.txt", "groups.txt", huge, huge.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        putFile(dir, c.file, c.content);
        {
            ConfigStores stores(dir.path());
            for (int i = 0; i < GroupConfig::kKeyLists; ++i) {
                EXPECT_LE(stores.groups().cboTables(i).entries().size(), 100);
                EXPECT_LE(stores.secondaryLists().cboTables(i).entries().size(), 100);
            }
            stores.unloadForExit();
        }
        if (c.atMostAfterExit == c.content.size()) {
            EXPECT_EQ(fileIn(dir, c.file).size(), c.content.size()) << "a damaged file is kept as it is";
        } else {
            EXPECT_LE(QFileInfo(dir.filePath(c.file)).size(), c.atMostAfterExit);
        }
    }
    // What the huge file held within the bound still counts.
    QTemporaryDir dir;
    putFile(dir, "groups.txt", huge);
    ConfigStores stores(dir.path());
    GroupConfig example;
    example.load(fixture("groups_example.txt"));
    EXPECT_EQ(stores.groups().save(), example.save());
}
