#include "DayFileMaker.h"
#include "QtWindowPrinter.h"
#include "SimPlatform.h"
#include "UpDown.h"
#include "frmPrintP.h"
#include "frmViewMonth.h"
#include "mEnum.h"

#include "../platform/TestApplication.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::array<int, 16> tickets(std::initializer_list<std::pair<int, int>> values)
{
    std::array<int, 16> a{};
    for (auto [counter, n] : values)
        a[counter] = n;
    return a;
}

// Records what the window looked like when it was printed, and fails when told.
class RecordingWindowPrinter : public WindowPrinter {
public:
    bool printWindow(QWidget& window, int* errorNumber) override
    {
        ++prints;
        backgroundWhilePrinting = window.palette().color(QPalette::Window);
        if (fail)
            *errorNumber = PrinterError;
        return !fail;
    }
    int prints = 0;
    bool fail = false;
    QColor backgroundWhilePrinting;
};

// A known year: today is 13 May 2026.
class CountViewsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimClock clock;
    SimMessageBoxes boxes;
    RecordingWindowPrinter printer;
    mEnum counts{dir.path()};

    void SetUp() override
    {
        app();
        clock.wallAtZero = QDateTime(QDate(2026, 5, 13), QTime(10, 0));
        put("260513num.txt", tickets({{1, 3}, {15, 2}}));
        put("260514num.txt", tickets({{1, 5}}));
        put("260101num.txt", tickets({{1, 7}}));
        put("260430num.txt", tickets({{2, 4}}));
        put("261231num.txt", tickets({{1, 11}}));
        put("250513num.txt", tickets({{1, 13}}));
        put("250601num.txt", tickets({{1, 17}}));
    }
    void put(const char* name, const std::array<int, 16>& perCounter)
    {
        ASSERT_TRUE(writeFile(QDir(dir.path()).filePath(QLatin1String(name)), makeDayFile(perCounter)));
    }
};

// Day, to-date and year figures of counters 1, 2 and 15 as the day view shows them.
QStringList figures(const frmPrintP& v)
{
    QStringList out;
    for (int row : {1, 2, 15})
        out << v.lblSo(row)->text() + '/' + v.lblDaySum(row)->text() + '/' + v.lblNam(row)->text();
    return out;
}

TEST_F(CountViewsTest, DayViewFiguresAndDateChanges)
{
    frmPrintP v(counts, clock, printer, boxes);
    EXPECT_EQ(v.windowTitle(), "Enumeration for Day");
    EXPECT_EQ(v.txtDay()->text(), "13");
    EXPECT_EQ(v.txtDate()->text(), "5");
    EXPECT_EQ(v.txtYear()->text(), "2026");
    EXPECT_EQ(figures(v), (QStringList{"3/10/26", "0/4/4", "2/2/2"}));

    // The day spinner: day and to-date recounted, the year kept.
    v.UDDay()->stepBy(1);
    EXPECT_EQ(v.txtDay()->text(), "14");
    EXPECT_EQ(figures(v), (QStringList{"5/15/26", "0/4/4", "0/2/2"}));

    // A day past the month's end: no file for the day, the whole month to date.
    v.txtDay()->setText("40");
    EXPECT_EQ(figures(v), (QStringList{"0/15/26", "0/4/4", "0/2/2"}));

    // The month spinner back to April: through 30 April.
    v.txtDay()->setText("30");
    v.UDDate()->stepBy(-1);
    EXPECT_EQ(v.txtDate()->text(), "4");
    EXPECT_EQ(figures(v), (QStringList{"0/7/26", "4/4/4", "0/0/2"}));

    // The year spinner recounts the whole view for the new year.
    v.UdYear()->stepBy(-1);
    EXPECT_EQ(v.txtYear()->text(), "2025");
    v.txtDate()->setText("5");
    v.txtDay()->setText("13");
    EXPECT_EQ(figures(v), (QStringList{"13/13/30", "0/0/0", "0/0/0"}));

    // A month that is not a whole number counts nothing.
    v.txtDate()->setText("ab");
    EXPECT_EQ(figures(v), (QStringList{"0/0/30", "0/0/0", "0/0/0"}));
    // The year box takes no typing.
    EXPECT_TRUE(v.txtYear()->isReadOnly());
}

TEST_F(CountViewsTest, DayViewPageSwitchGoesBackToToday)
{
    frmPrintP v(counts, clock, printer, boxes);
    v.txtDate()->setText("3");
    v.txtDay()->setText("3");
    v.cmdNext_Click();
    EXPECT_EQ(v.cmdNext()->text(), "&Back");
    EXPECT_EQ(v.PageBase(), 29);
    EXPECT_EQ(v.lblTable(1)->text(), "BÀN 29");
    EXPECT_EQ(v.lblTable(15)->text(), "BÀN 43");
    EXPECT_EQ(v.txtDate()->text(), "5");
    EXPECT_EQ(v.txtDay()->text(), "13");
    // Counters 29 to 43 have no counts: their rows show no figures.
    EXPECT_EQ(figures(v), (QStringList{"//", "//", "//"}));
    v.cmdNext_Click();
    EXPECT_EQ(v.cmdNext()->text(), "&Next");
    EXPECT_EQ(v.lblTable(1)->text(), "BÀN 1");
    EXPECT_EQ(figures(v), (QStringList{"3/10/26", "0/4/4", "2/2/2"}));
}

TEST_F(CountViewsTest, DayViewLayout)
{
    frmPrintP v(counts, clock, printer, boxes);
    v.show();
    EXPECT_EQ(v.size(), QSize(800, 550));
    for (int row = 1; row <= 28; ++row) {
        EXPECT_EQ(v.lblTable(row)->isVisible(), row <= 15) << row;
        EXPECT_EQ(v.lblNam(row)->isVisible(), row <= 15) << row;
    }
    EXPECT_FALSE(v.findChild<QLabel*>("lblSum_1")->isVisible());
    EXPECT_EQ(v.findChild<QLabel*>("lblSum_4")->text(), " TỔNG ĐẾN NGÀY");
    EXPECT_EQ(v.lblSo(1)->palette().color(QPalette::WindowText), QColor(192, 0, 192));
    EXPECT_EQ(v.lblDaySum(1)->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    EXPECT_EQ(v.findChild<QLabel*>("lblTitle")->text().toStdString(), "THỐNG KÊ SỐ ĐÃ VÀO TỪNG BÀN GIAO DỊCH");
    EXPECT_EQ(v.findChild<QPushButton*>("cmdOK")->text(), "&OK");
    EXPECT_EQ(v.findChild<QPushButton*>("cmdExit")->text(), "&EXIT");
    EXPECT_EQ(v.UdYear()->minimum(), 2005);
    EXPECT_EQ(v.UdYear()->maximum(), 2099);
    EXPECT_EQ(v.UDDay()->maximum(), 31);
    // A spinner stays in its range.
    v.txtDate()->setText("12");
    v.UDDate()->stepBy(1);
    EXPECT_EQ(v.txtDate()->text(), "12");
}

QStringList monthFigures(const frmViewMonth& v)
{
    QStringList out;
    for (int row : {1, 2, 15})
        out << v.lblSo(row)->text() + '/' + v.lblNam(row)->text();
    return out;
}

TEST_F(CountViewsTest, MonthViewFiguresAndChanges)
{
    frmViewMonth v(counts, clock, printer, boxes);
    v.show();
    EXPECT_EQ(v.windowTitle(), "Enumeration for Month");
    EXPECT_EQ(v.size(), QSize(800, 547));
    EXPECT_EQ(monthFigures(v), (QStringList{"8/26", "0/4", "2/2"}));
    v.UDDate()->stepBy(1); // June: the month recounted, the year kept
    EXPECT_EQ(monthFigures(v), (QStringList{"0/26", "0/4", "0/2"}));
    v.UdYear()->stepBy(-1); // 2025: both recounted, June of 2025
    EXPECT_EQ(monthFigures(v), (QStringList{"17/30", "0/0", "0/0"}));
    v.txtDate()->setText("ab");
    EXPECT_EQ(monthFigures(v), (QStringList{"0/30", "0/0", "0/0"}));
    v.UdYear()->stepBy(1); // the year still fills its column
    EXPECT_EQ(monthFigures(v), (QStringList{"0/26", "0/4", "0/2"}));
    v.txtDate()->setText("13");
    EXPECT_EQ(monthFigures(v), (QStringList{"0/26", "0/4", "0/2"}));

    for (int row = 1; row <= 49; ++row)
        EXPECT_EQ(v.lblTable(row)->isVisible(), row <= 15) << row;
    EXPECT_FALSE(v.findChild<QLabel*>("lblSum_1")->isVisible());
    EXPECT_TRUE(v.findChild<QLabel*>("lblSum_6")->isVisible());
}

TEST_F(CountViewsTest, MonthViewPrintsOnWhiteAndRestoresItsColoursEvenWhenThePrintFails)
{
    frmViewMonth v(counts, clock, printer, boxes);
    const QColor own = v.palette().color(QPalette::Window);
    ASSERT_NE(own, QColor(Qt::white));
    printer.fail = true;
    v.cmdPrint_Click();
    EXPECT_EQ(printer.backgroundWhilePrinting, QColor(Qt::white));
    EXPECT_EQ(v.palette().color(QPalette::Window), own);
    EXPECT_EQ(boxes.shown, (QStringList{"ostrel|482"}));
    EXPECT_EQ(boxes.kinds, QList<MessageBoxes::Kind>{MessageBoxes::Kind::DeviceFailure}) << "also said on stderr";

    // The day view prints in its own colours.
    frmPrintP d(counts, clock, printer, boxes);
    printer.fail = false;
    d.cmdPrint_Click();
    EXPECT_EQ(printer.backgroundWhilePrinting, own);
    EXPECT_EQ(boxes.shown.size(), 1);
}

TEST_F(CountViewsTest, WindowImageToPdf)
{
    const QString pdf = QDir(dir.path()).filePath("view.pdf");
    QtWindowPrinter toPdf(pdf);
    frmViewMonth v(counts, clock, toPdf, boxes);
    v.show();
    v.cmdPrint_Click();
    EXPECT_TRUE(boxes.shown.isEmpty());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_GT(f.size(), 1000);

    // A printer that cannot start the page: the error number, the view stays.
    QtWindowPrinter broken(QDir(dir.path()).filePath("no/such/folder/view.pdf"));
    frmPrintP d(counts, clock, broken, boxes);
    d.show();
    d.cmdPrint_Click();
    EXPECT_EQ(boxes.shown, (QStringList{"ostrel|482"}));
    EXPECT_TRUE(d.isVisible());
}

} // namespace
