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
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// A press and release of the mouse on one arrow of a spinner, where the style
// draws that arrow.
void clickArrow(UpDown* u, QStyle::SubControl arrow)
{
    QStyleOptionSpinBox opt;
    opt.initFrom(u);
    opt.rect = u->rect();
    opt.frame = u->hasFrame();
    opt.buttonSymbols = u->buttonSymbols();
    opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp
        | QStyle::SC_SpinBoxDown;
    const QRect r = u->style()->subControlRect(QStyle::CC_SpinBox, &opt, arrow, u);
    ASSERT_TRUE(u->rect().contains(r.center())) << u->objectName().toStdString();
    QTest::mouseClick(u, Qt::LeftButton, {}, r.center());
}

// Real clicks on each arrow of each spinner: right after opening (today, 13 May 2026),
// then at both ends of the range, then back inside it.
void clickEveryArrow(QDialog& view, const std::vector<std::pair<UpDown*, QLineEdit*>>& spinners)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    constexpr auto Up = QStyle::SC_SpinBoxUp;
    constexpr auto Down = QStyle::SC_SpinBoxDown;
    for (auto [u, box] : spinners) {
        SCOPED_TRACE(u->objectName().toStdString());
        const int today = box->text().toInt();
        const int lo = u->minimum();
        const int hi = u->maximum();
        struct Step {
            std::optional<int> set; // the box's number first, when given
            QStyle::SubControl arrow;
            int shows;
        };
        const Step steps[] = {
            {{}, Down, today - 1}, {{}, Up, today}, {{}, Up, today + 1}, // as opened
            {hi - 1, Up, hi}, {{}, Up, hi}, {{}, Down, hi - 1},            // the top end
            {lo + 1, Down, lo}, {{}, Down, lo}, {{}, Up, lo + 1},          // the bottom end
            {hi, Down, hi - 1}, {lo, Up, lo + 1},                          // set at an end, then away from it
            // A number typed outside the range (day "45"): each arrow steps from the end.
            {hi + 14, Down, hi - 1}, {hi + 14, Up, hi}, {lo - 1, Up, lo + 1}, {lo - 1, Down, lo},
        };
        for (const Step& s : steps) {
            if (s.set)
                box->setText(QString::number(*s.set));
            clickArrow(u, s.arrow);
            EXPECT_EQ(box->text(), QString::number(s.shows)) << "after " << (s.set ? *s.set : -1);
        }
        box->setText(QString::number(today));
    }
}

TEST_F(CountViewsTest, EverySpinnerArrowAnswersAClick)
{
    frmPrintP day(counts, clock, printer, boxes);
    clickEveryArrow(day, {{day.UDDay(), day.txtDay()}, {day.UDDate(), day.txtDate()}, {day.UdYear(), day.txtYear()}});
    // A click counts as a typed change: the day spinner recounts the day column.
    clickArrow(day.UDDay(), QStyle::SC_SpinBoxUp);
    EXPECT_EQ(figures(day), (QStringList{"5/15/26", "0/4/4", "0/2/2"}));
    // The page switch sets today again, and the arrows follow it.
    day.txtDay()->setText("31");
    day.cmdNext_Click();
    day.cmdNext_Click();
    clickArrow(day.UDDay(), QStyle::SC_SpinBoxUp);
    EXPECT_EQ(day.txtDay()->text(), "14");

    frmViewMonth month(counts, clock, printer, boxes);
    clickEveryArrow(month, {{month.UDDate(), month.txtDate()}, {month.UdYear(), month.txtYear()}});
    clickArrow(month.UDDate(), QStyle::SC_SpinBoxUp);
    EXPECT_EQ(monthFigures(month), (QStringList{"0/26", "0/4", "0/2"}));
    clickArrow(month.UdYear(), QStyle::SC_SpinBoxDown);
    EXPECT_EQ(monthFigures(month), (QStringList{"17/30", "0/0", "0/0"}));
}

// A FIFO named as a day file must not hold up the one UI thread: the views open at
// once and count it as no file. Should a read block, a writer comes after 10 seconds
// to free it, and the test fails instead of hanging.
TEST_F(CountViewsTest, AFifoNamedAsADayFileNeverBlocks)
{
    // Today's file and one more day of the month.
    std::vector<QByteArray> fifos;
    for (const char* name : {"260513num.txt", "260502num.txt"}) {
        const QString path = QDir(dir.path()).filePath(QLatin1String(name));
        QFile::remove(path);
        fifos.push_back(QFile::encodeName(path));
        ASSERT_EQ(::mkfifo(fifos.back().constData(), 0600), 0);
    }

    std::atomic<bool> done{false};
    std::atomic<int> freed{0};
    std::thread rescuer([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                continue;
            // Succeeds only while a reader has the FIFO open; closing gives it end of file.
            for (const QByteArray& fifo : fifos) {
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++freed;
                    ::close(fd);
                }
            }
        }
    });
    {
        frmPrintP day(counts, clock, printer, boxes);
        EXPECT_EQ(figures(day), (QStringList{"0/7/23", "0/4/4", "0/0/0"}));
        frmViewMonth month(counts, clock, printer, boxes);
        EXPECT_EQ(monthFigures(month), (QStringList{"5/23", "0/4", "0/0"}));
    }
    done = true;
    rescuer.join();
    EXPECT_EQ(freed, 0);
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
