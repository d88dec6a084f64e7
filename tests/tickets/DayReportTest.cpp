#include "DayLists.h"
#include "DayReport.h"
#include "LiveCounterLists.h"
#include "ReportFakes.h"
#include "ViewNumStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

namespace {

const QByteArray Cut = QByteArray("\x1d\x56\x42\x05\r\n", 6);
const QByteArray Stamp = "09:15:02    13/05/14";

QByteArray entry(int n)
{
    return QByteArray::number(1000 + n) + "--" + Stamp + "---0042";
}

TEST(ServedEntry, FieldsAsHeldUpToTheFirstNul)
{
    FakeCounterLists lists;
    lists.set(1, 1, "1001", 4, Stamp, "0042");      // called and closed
    lists.set(1, 2, "1002", 1);                     // never called: time fields of code 0
    lists.set(1, 3, "1003", 3, Stamp);              // called, not closed: duration of code 0
    lists.set(1, 4, "2004", 1, "08:00:00    12/05/14", "0300"); // a reused slot keeps its earlier call
    EXPECT_EQ(DayReport::ServedEntry(lists.slot(1, 1)), "1001--09:15:02    13/05/14---0042");
    EXPECT_EQ(DayReport::ServedEntry(lists.slot(1, 1)).size(), 33);
    EXPECT_EQ(DayReport::ServedEntry(lists.slot(1, 2)), "1002--");
    EXPECT_EQ(DayReport::ServedEntry(lists.slot(1, 3)), "1003--09:15:02    13/05/14---");
    EXPECT_EQ(DayReport::ServedEntry(lists.slot(1, 4)), "2004--08:00:00    12/05/14---0300");
}

TEST(ServedEntry, ListedSlotsInSlotOrderWhateverTheirState)
{
    FakeCounterLists lists;
    lists.set(2, 5, "3005", 4, Stamp, "0042");
    lists.set(2, 1, "0000", 4, Stamp, "0042"); // "0000" is not a ticket
    lists.set(2, 2, "    ", 4, Stamp, "0042"); // nor are four blanks
    lists.set(2, 3, "  12", 0);                // a short number is one
    lists.set(2, 999, "1999", 1);
    const QList<QByteArray> e = DayReport::Entries(lists, 2);
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0], "  12--");
    EXPECT_EQ(e[1], "3005--09:15:02    13/05/14---0042");
    EXPECT_EQ(e[2], "1999--");
    EXPECT_TRUE(DayReport::Entries(lists, 16).isEmpty());
    EXPECT_TRUE(DayReport::Entries(lists, 0).isEmpty());
}

TEST(TableReport, GoldenBytes)
{
    struct Case {
        int counter;
        int entries;
        QByteArray expected;
    };
    QByteArray six = "| ";
    for (int i = 1; i <= 6; ++i)
        six += entry(i) + ';';
    const Case cases[] = {
        {1, 0, "| Table 1 : 0\r\n|  |\r\n" + Cut},
        {15, 0, "| Table 15 : 0\r\n|  |\r\n" + Cut},
        {3, 6, "| Table 3 : 6\r\n" + six + "\r\n|  |\r\n" + Cut},
        {3, 7, "| Table 3 : 7\r\n" + six + "\r\n| " + entry(7) + "; |\r\n" + Cut},
    };
    for (const Case& c : cases) {
        QList<QByteArray> entries;
        for (int i = 1; i <= c.entries; ++i)
            entries.append(entry(i));
        EXPECT_EQ(DayReport::TableReport(c.counter, entries), c.expected) << c.counter << " " << c.entries;
    }
    // A counter without entries still prints: 27 or 28 bytes.
    EXPECT_EQ(DayReport::TableReport(1, {}).size(), 27);
    EXPECT_EQ(DayReport::TableReport(15, {}).size(), 28);
}

TEST(TableReport, NeverCalledSlotPrintsNumberAndDashes)
{
    FakeCounterLists lists;
    lists.set(4, 1, "1001", 1);
    EXPECT_EQ(DayReport::TableReport(4, DayReport::Entries(lists, 4)), "| Table 4 : 1\r\n| 1001--; |\r\n" + Cut);
}

class ReportStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeCounterLists lists;
    RecordingPrinter printer;
    int keyAddr = 255;
    ViewNumStore store{dir.path(), lists, printer, [this] { return keyAddr; }};

    void writeTimeFile(const QByteArray& bytes)
    {
        QFile f(QDir(dir.path()).filePath("time1.tmr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray timeFile() const
    {
        QFile f(QDir(dir.path()).filePath("time1.tmr"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
};

TEST_F(ReportStoreTest, ReportTimeFromTheFile)
{
    struct Case {
        QByteArray file;
        QByteArray shown;
    };
    const Case cases[] = {
        {"(missing)", "00:00"},
        {"\"18:30\"\r\n", "18:30"},
        {"\"6:05\"\r\n", "06:05"},
        {"\"18:30:45\"\r\n", "18:30"},
        {"18:30\r\n", "18:30"},
        {"\"25:00\"\r\n", "25:00"},          // not a time of day: kept as it stands
        {"\"garbage\"\r\n", "garbage"},
        {"", "00:00"},                        // an empty file has no value
        {QByteArray("\"\x01\xff\0x", 5), QByteArray("\x01\xff\0x", 4)},
    };
    for (const Case& c : cases) {
        QFile::remove(QDir(dir.path()).filePath("time1.tmr"));
        if (c.file != "(missing)")
            writeTimeFile(c.file);
        store.close();
        EXPECT_EQ(store.txtPrint(), c.shown) << c.file.toStdString();
    }
}

TEST_F(ReportStoreTest, SaveWritesTheTextAsItStandsAndCloseDropsAnEdit)
{
    writeTimeFile("\"18:30\"\r\n");
    EXPECT_FALSE(store.setTxtPrint("18\"30")); // the file could not hold it
    ASSERT_TRUE(store.setTxtPrint("7:1"));
    EXPECT_EQ(store.txtPrint(), "7:1");
    store.close(); // closed without saving
    EXPECT_EQ(timeFile(), "\"18:30\"\r\n");
    EXPECT_EQ(store.txtPrint(), "18:30");
    ASSERT_TRUE(store.setTxtPrint("7:1"));
    ASSERT_TRUE(store.SavePrintTime());
    EXPECT_EQ(timeFile(), "\"7:1\"\r\n");
}

TEST_F(ReportStoreTest, GarbageTimeFileGivesNoReportAndStaysUntouched)
{
    const QByteArray garbage = QByteArray(3000, '\x07') + "\"\r\n,,,\"";
    writeTimeFile(garbage);
    bool done = false;
    for (int m = 0; m < 24 * 60; ++m)
        EXPECT_FALSE(store.AutoPrint(QTime(m / 60, m % 60, 1), done));
    EXPECT_TRUE(printer.printed.isEmpty());
    store.close();
    EXPECT_EQ(timeFile(), garbage);
}

TEST_F(ReportStoreTest, PrinterByTheLastAnsweringDevice)
{
    lists.set(3, 1, "1001", 4, Stamp, "0042");
    const std::pair<int, quint8> cases[] = {{255, 254}, {170, 253}, {3, 254}, {0, 254}, {252, 254}};
    for (auto [addr, printerAddr] : cases) {
        keyAddr = addr;
        printer.printed.clear();
        ASSERT_TRUE(store.cmdPrint_Click());
        ASSERT_EQ(printer.printed.size(), 15) << addr;
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(printer.printed[i].first, printerAddr) << addr;
            EXPECT_TRUE(printer.printed[i].second.startsWith("| Table " + QByteArray::number(i + 1) + " : "));
        }
        EXPECT_EQ(printer.printed[2].second, "| Table 3 : 1\r\n| 1001--09:15:02    13/05/14---0042; |\r\n" + Cut);
    }
}

TEST_F(ReportStoreTest, AutomaticReportOnceInItsMinute)
{
    writeTimeFile("\"18:30\"\r\n");
    bool done = false;
    const QTime ticks[] = {QTime(18, 29, 58), QTime(18, 30, 3), QTime(18, 30, 8), QTime(18, 30, 58), QTime(18, 31, 3)};
    QList<int> printedAfter;
    for (const QTime& t : ticks) {
        EXPECT_TRUE(store.AutoPrint(t, done));
        printedAfter.append(printer.printed.size());
    }
    EXPECT_EQ(printedAfter, (QList<int>{0, 15, 15, 15, 15}));
    EXPECT_TRUE(done);

    // A restart within the minute starts with the flag clear: the report prints again.
    ViewNumStore restarted(dir.path(), lists, printer, [] { return 255; });
    bool doneAfterRestart = false;
    restarted.AutoPrint(QTime(18, 30, 20), doneAfterRestart);
    EXPECT_EQ(printer.printed.size(), 30);
    EXPECT_TRUE(doneAfterRestart);
}

TEST_F(ReportStoreTest, NoReportAtMidnightTimeOrUnreadableTime)
{
    bool done = false;
    EXPECT_FALSE(store.AutoPrint(QTime(0, 0, 1), done)); // no file: 00:00
    for (const QByteArray& typed : {QByteArray("00:00"), QByteArray("0:00"), QByteArray(""), QByteArray("18.30")}) {
        ASSERT_TRUE(store.setTxtPrint(typed));
        EXPECT_FALSE(store.AutoPrint(QTime(0, 0, 1), done)) << typed.toStdString();
        EXPECT_FALSE(store.AutoPrint(QTime(18, 30, 1), done)) << typed.toStdString();
    }
    EXPECT_TRUE(printer.printed.isEmpty());
    EXPECT_FALSE(done);
    // What is typed in the open view counts at once, saved or not.
    ASSERT_TRUE(store.setTxtPrint("18:30"));
    EXPECT_TRUE(store.AutoPrint(QTime(18, 30, 1), done));
    EXPECT_EQ(printer.printed.size(), 15);
}

TEST_F(ReportStoreTest, DoneOnlyOnceHandedOverAndNothingHandedTwice)
{
    writeTimeFile("\"18:30\"\r\n");
    printer.refuseFrom = 4; // the queue takes counters 1 to 4, then refuses
    bool done = false;
    store.AutoPrint(QTime(18, 30, 2), done);
    EXPECT_FALSE(done);
    ASSERT_EQ(printer.printed.size(), 4);
    printer.refuseFrom = -1;
    store.AutoPrint(QTime(18, 30, 7), done);
    EXPECT_TRUE(done);
    ASSERT_EQ(printer.printed.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(printer.printed[i].second.startsWith("| Table " + QByteArray::number(i + 1) + " : ")) << i;
}

TEST_F(ReportStoreTest, LongPrintoutIsHandedWholeOnce)
{
    writeTimeFile("\"18:30\"\r\n");
    for (int j = 1; j <= 999; ++j)
        lists.set(7, j, QByteArray::number(1000 + j % 9000), 4, Stamp, "0042");
    bool done = false;
    store.AutoPrint(QTime(18, 30, 2), done);
    store.AutoPrint(QTime(18, 30, 7), done);
    ASSERT_EQ(printer.printed.size(), 15);
    EXPECT_TRUE(done);
    const QByteArray& seven = printer.printed[6].second;
    EXPECT_GT(seven.size(), 32767);
    EXPECT_TRUE(seven.startsWith("| Table 7 : 999\r\n"));
    EXPECT_EQ(seven.count(';'), 999);
    EXPECT_TRUE(seven.endsWith(" |\r\n" + Cut));
}

// The report reads the lists when it prints, not when the report time was loaded.
TEST(LiveReport, TicketTakenAfterStartUpIsPrinted)
{
    QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath("time1.tmr"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"18:30\"\r\n");
    f.close();

    DayLists day;
    day.clearLists();
    LiveCounterLists live(day);
    RecordingPrinter printer;
    ViewNumStore store(dir.path(), live, printer, [] { return 255; });
    bool done = false;
    EXPECT_TRUE(store.AutoPrint(QTime(9, 0, 5), done)); // the first clock tick loads the time

    ASSERT_TRUE(day.AddTicketToKey(1, "1001"));
    ASSERT_EQ(day.MoveTicketToCounter(1, 3), 1);
    day.TableNums[3].setStatus(1, NumList::Called);
    day.TableNums[3].setTimeStamp(1, Stamp);

    store.AutoPrint(QTime(18, 30, 1), done);
    ASSERT_EQ(printer.printed.size(), 15);
    EXPECT_EQ(printer.printed[2].second, "| Table 3 : 1\r\n| 1001--09:15:02    13/05/14---; |\r\n" + Cut);
    EXPECT_EQ(printer.printed[0].second, "| Table 1 : 0\r\n|  |\r\n" + Cut);
}

} // namespace
