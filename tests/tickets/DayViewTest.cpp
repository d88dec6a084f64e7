#include "ReportFakes.h"
#include "ViewNumStore.h"
#include "frmViewNum.h"

#include "../platform/TestApplication.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

const QByteArray Stamp = "09:15:02    13/05/14";

class DayViewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeCounterLists lists;
    RecordingPrinter printer;
    ViewNumStore store{dir.path(), lists, printer, [] { return 255; }};

    void SetUp() override
    {
        app();
        QFile f(QDir(dir.path()).filePath("time1.tmr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\"18:30\"\r\n");
    }
    QByteArray timeFile() const
    {
        QFile f(QDir(dir.path()).filePath("time1.tmr"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DayViewTest, RowsFromTheListsWhenOpenedAndPaged)
{
    lists.set(1, 1, "1001", 4, Stamp, "0042");
    lists.set(1, 2, "1002", 1);
    lists.set(15, 3, "2003", 3, Stamp);
    frmViewNum v(store, lists);
    v.show();
    EXPECT_EQ(v.windowTitle(), "Enumeration");
    EXPECT_EQ(v.lblTable(1)->text().toStdString(), "BÀN 1");
    EXPECT_EQ(v.cboNum(1)->count(), 2);
    EXPECT_EQ(v.cboNum(1)->currentText(), "1001--09:15:02    13/05/14---0042");
    EXPECT_EQ(v.cboNum(1)->itemText(1), "1002--");
    EXPECT_EQ(v.lblSo(1)->text(), "2");
    EXPECT_EQ(v.cboNum(15)->currentText(), "2003--09:15:02    13/05/14---");
    EXPECT_EQ(v.cboNum(2)->currentText(), "");
    EXPECT_EQ(v.lblSo(2)->text(), "0");
    for (int row = 1; row <= 28; ++row)
        EXPECT_EQ(v.cboNum(row)->isVisible(), row <= 15) << row;
    EXPECT_FALSE(v.findChild<QLabel*>("lblSovao_1")->isVisible());
    EXPECT_TRUE(v.findChild<QLabel*>("lblSum_1")->isVisible());

    // The open view does not follow the lists; a page switch reads them again.
    lists.set(2, 1, "3004", 1);
    EXPECT_EQ(v.lblSo(2)->text(), "0");
    v.cmdNext_Click();
    EXPECT_EQ(v.cmdNext()->text(), "&Back");
    EXPECT_EQ(v.lblTable(1)->text().toStdString(), "BÀN 29");
    EXPECT_EQ(v.lblTable(15)->text().toStdString(), "BÀN 43");
    EXPECT_EQ(v.lblSo(1)->text(), "0");
    EXPECT_EQ(v.cboNum(1)->count(), 0);
    v.cmdNext_Click();
    EXPECT_EQ(v.cmdNext()->text(), "&Next");
    EXPECT_EQ(v.lblSo(2)->text(), "1");
}

TEST_F(DayViewTest, ReportTimeBoxIsLiveAndOnlyOkSaves)
{
    auto typeTime = [](frmViewNum& v, const QString& text) {
        v.txtPrint()->selectAll();
        QTest::keyClicks(v.txtPrint(), text);
    };
    {
        frmViewNum v(store, lists);
        EXPECT_EQ(v.txtPrint()->text(), "18:30");
        typeTime(v, "07:15");
        // The clock timer reads what is typed, saved or not.
        EXPECT_EQ(store.txtPrint(), "07:15");
        bool done = false;
        EXPECT_TRUE(store.AutoPrint(QTime(7, 15, 2), done));
        EXPECT_EQ(printer.printed.size(), 15);
        // A page switch reads the file again.
        v.cmdNext_Click();
        EXPECT_EQ(v.txtPrint()->text(), "18:30");
        typeTime(v, "08:00\"");
        EXPECT_EQ(v.txtPrint()->text(), "08:00"); // a quote cannot be typed
        v.cmdExit_Click();
    }
    EXPECT_EQ(timeFile(), "\"18:30\"\r\n");
    EXPECT_EQ(store.txtPrint(), "18:30");
    {
        frmViewNum v(store, lists);
        typeTime(v, "19:05");
        v.close(); // the close box drops the edit as well
    }
    EXPECT_EQ(timeFile(), "\"18:30\"\r\n");
    {
        frmViewNum v(store, lists);
        typeTime(v, "19:05");
        v.findChild<QPushButton*>("cmdOK")->click();
    }
    EXPECT_EQ(timeFile(), "\"19:05\"\r\n");
    EXPECT_EQ(store.txtPrint(), "19:05");
}

// Paging reads time1.tmr again only when there is a time to read: without a
// readable file the typed report time stays, in the box and for the clock timer.
TEST_F(DayViewTest, PagingWithoutATimeFileKeepsTheTypedTime)
{
    const QString path = QDir(dir.path()).filePath("time1.tmr");
    struct Case {
        const char* file;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"a folder", [&] { QDir(dir.path()).mkdir("time1.tmr"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"empty", [&] { QFile f(path); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile::remove(path);
        QDir(dir.path()).rmdir("time1.tmr");
        c.make();
        frmViewNum v(store, lists);
        EXPECT_EQ(v.txtPrint()->text(), "00:00");
        v.txtPrint()->selectAll();
        QTest::keyClicks(v.txtPrint(), "07:15");
        v.cmdNext_Click();
        EXPECT_EQ(v.txtPrint()->text(), "07:15");
        v.cmdNext_Click();
        EXPECT_EQ(v.txtPrint()->text(), "07:15");
        EXPECT_EQ(store.txtPrint(), "07:15");
        v.cmdExit_Click();
        EXPECT_EQ(store.txtPrint(), "00:00"); // closing still drops the edit
    }
}

TEST_F(DayViewTest, PrintButtonPrintsTheLiveLists)
{
    frmViewNum v(store, lists);
    lists.set(4, 1, "1001", 1); // taken after the view opened
    v.findChild<QPushButton*>("cmdPrint")->click();
    ASSERT_EQ(printer.printed.size(), 15);
    EXPECT_TRUE(printer.printed[3].second.startsWith("| Table 4 : 1\r\n| 1001--; |"));
}

} // namespace

#include "DayViews.h"
#include "QtWindowPrinter.h"
#include "SimPlatform.h"

#include <QTimer>

namespace {

// The three menu items open their views modally and return once they are closed.
TEST(DayViewsMenu, EachItemOpensItsViewModally)
{
    app();
    QTemporaryDir dir;
    SimClock clock;
    SimMessageBoxes boxes;
    QtWindowPrinter windowPrinter;
    FakeCounterLists lists;
    RecordingPrinter printer;
    DayViews views(dir.path(), clock, boxes, windowPrinter, lists, printer, [] { return 255; });
    EXPECT_EQ(views.reportTime(), "00:00");

    QStringList opened;
    auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            opened << w->windowTitle();
            w->close();
        });
    };
    closeWhenShown();
    views.nViewNumber_Click(nullptr);
    closeWhenShown();
    views.nViewDay_Click(nullptr);
    closeWhenShown();
    views.nViewMonth_Click(nullptr);
    EXPECT_EQ(opened, (QStringList{"Enumeration", "Enumeration for Day", "Enumeration for Month"}));
}

} // namespace
