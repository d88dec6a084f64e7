#include "frmPrintP.h"

#include "Clock.h"
#include "CountViewParts.h"
#include "UpDown.h"
#include "mEnum.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

using namespace CountViewParts;

namespace {
constexpr int BlockWidth = 390;
constexpr int RowTop = 82;
constexpr int RowHeight = 26;
} // namespace

frmPrintP::frmPrintP(mEnum& counts, const Clock& clock, WindowPrinter& printer, MessageBoxes& boxes,
                     QWidget* parent)
    : QDialog(parent), e_(counts), clock_(clock), printer_(printer), boxes_(boxes)
{
    setWindowTitle(QStringLiteral("Enumeration for Day"));
    setFixedSize(800, 550);
    addTitle(this, width());

    // Two blocks of 14 rows, each with its day, to-date and year headers; the right
    // block's day header is hidden, so counter 15 stands under the other two only.
    const QString headers[2][3] = {
        {QStringLiteral("TỔNG NGÀY"), QStringLiteral("TỔNG ĐẾN NGÀY"), QStringLiteral("TỔNG THEO NĂM")},
        {QStringLiteral("TỔNG NGÀY"), QStringLiteral(" TỔNG ĐẾN NGÀY"), QStringLiteral("TỔNG THEO NĂM")},
    };
    const int headerIndex[2][3] = {{0, 5, 2}, {1, 4, 3}};
    for (int block = 0; block < 2; ++block) {
        const int x = 10 + block * BlockWidth;
        for (int col = 0; col < 3; ++col) {
            QLabel* h = addHeader(this, QStringLiteral("lblSum_%1").arg(headerIndex[block][col]), headers[block][col],
                                  QRect(x + 72 + col * 104, 52, 104, 24));
            h->setVisible(!(block == 1 && col == 0));
        }
    }
    for (int row = 1; row <= Rows; ++row) {
        const int x = 10 + (row - 1) / 14 * BlockWidth;
        const int y = RowTop + (row - 1) % 14 * RowHeight;
        const QString n = QString::number(row);
        lblTable_[row] = addLabel(this, QStringLiteral("lblTable_") + n, QStringLiteral("BÀN %1").arg(row),
                                  QRect(x, y, 70, 22));
        lblSo_[row] = addFigure(this, QStringLiteral("lblSo_") + n, QRect(x + 72, y, 104, 22), SoColour, Qt::AlignHCenter);
        lblDaySum_[row] = addFigure(this, QStringLiteral("lblDaySum_") + n, QRect(x + 176, y, 104, 22), DaySumColour,
                                    Qt::AlignHCenter);
        lblNam_[row] = addFigure(this, QStringLiteral("lblNam_") + n, QRect(x + 280, y, 104, 22), QColor(),
                                 Qt::AlignHCenter);
        for (QLabel* l : {lblTable_[row], lblSo_[row], lblDaySum_[row], lblNam_[row]})
            l->setVisible(row <= ShownRows);
    }

    const int y = RowTop + 14 * RowHeight + 18;
    addLabel(this, QStringLiteral("lblDay"), QStringLiteral("Ngày"), QRect(20, y, 40, 24));
    txtDay_ = addBox(this, QStringLiteral("txtDay"), QRect(62, y, 44, 24), true);
    UDDay_ = new UpDown(txtDay_, 1, 31, this);
    UDDay_->setGeometry(106, y, 18, 24);
    addLabel(this, QStringLiteral("lblMonth"), QStringLiteral("Tháng"), QRect(140, y, 45, 24));
    txtDate_ = addBox(this, QStringLiteral("txtDate"), QRect(187, y, 44, 24), true);
    UDDate_ = new UpDown(txtDate_, 1, 12, this);
    UDDate_->setGeometry(231, y, 18, 24);
    addLabel(this, QStringLiteral("lblYear"), QStringLiteral("Năm"), QRect(265, y, 40, 24));
    txtYear_ = addBox(this, QStringLiteral("txtYear"), QRect(305, y, 56, 24), false);
    UdYear_ = new UpDown(txtYear_, 2005, 2099, this);
    UdYear_->setGeometry(361, y, 18, 24);
    UDDay_->setObjectName(QStringLiteral("UDDay"));
    UDDate_->setObjectName(QStringLiteral("UDDate"));
    UdYear_->setObjectName(QStringLiteral("UdYear"));

    const int by = y + 40;
    cmdNext_ = addButton(this, QStringLiteral("cmdNext"), QStringLiteral("&Next"), QRect(360, by, 100, 30));
    QPushButton* print = addButton(this, QStringLiteral("cmdPrint"), QStringLiteral("&Print"), QRect(470, by, 100, 30));
    print->setStyleSheet(QStringLiteral("background-color: white;"));
    QPushButton* ok = addButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"), QRect(580, by, 100, 30));
    QPushButton* exit = addButton(this, QStringLiteral("cmdExit"), QStringLiteral("&EXIT"), QRect(690, by, 100, 30));
    connect(cmdNext_, &QPushButton::clicked, this, &frmPrintP::cmdNext_Click);
    connect(print, &QPushButton::clicked, this, &frmPrintP::cmdPrint_Click);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtDate_, &QLineEdit::textChanged, this, &frmPrintP::txtDate_Change);
    connect(txtDay_, &QLineEdit::textChanged, this, &frmPrintP::txtDay_Change);
    connect(txtYear_, &QLineEdit::textChanged, this, &frmPrintP::txtYear_Change);

    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    showToday();
    ShowYearTotals(0);
}

void frmPrintP::showToday()
{
    // The three columns are counted once, after all three boxes are set.
    const QDate today = clock_.now().date();
    {
        const QSignalBlocker a(txtDate_), b(txtYear_), c(txtDay_);
        txtDate_->setText(QString::number(today.month()));
        txtYear_->setText(QString::number(today.year()));
        txtDay_->setText(QString::number(today.day()));
    }
    for (UpDown* u : {UDDay_, UDDate_, UdYear_})
        u->followBuddy();
}

QString frmPrintP::dayFileOfView(std::optional<int> day) const
{
    const std::optional<int> year = numberIn(txtYear_);
    const std::optional<int> month = numberIn(txtDate_);
    if (!year || !month || !day)
        return {};
    return e_.dayFilePath(*year, *month, *day);
}

void frmPrintP::showDayColumn(int offset)
{
    mEnum::clear(e_.TableCount);
    e_.EnumDay(dayFileOfView(numberIn(txtDay_)));
    for (int i = 1; i <= ShownRows; ++i)
        showFigure(lblSo_[i], e_.TableCount, i + offset);
}

void frmPrintP::txtDate_Change()
{
    showDayColumn(PageBase_ - 1);
    ShowToDateTotals(PageBase_ - 1);
}

void frmPrintP::txtYear_Change()
{
    ShowYearTotals(PageBase_ - 1);
}

void frmPrintP::ShowYearTotals(int offset)
{
    mEnum::clear(e_.TableCount);
    mEnum::clear(e_.YearCount);
    if (const std::optional<int> year = numberIn(txtYear_))
        e_.CountYear(*year);
    for (int i = 1; i <= ShownRows; ++i)
        showFigure(lblNam_[i], e_.YearCount, i + offset);
    mEnum::clear(e_.ToDateCount);
    showDayColumn(offset);
    ShowToDateTotals(offset);
}

void frmPrintP::ShowToDateTotals(int offset)
{
    mEnum::clear(e_.TableCount);
    mEnum::clear(e_.ToDateCount);
    const std::optional<int> year = numberIn(txtYear_);
    const std::optional<int> month = numberIn(txtDate_);
    const std::optional<int> day = numberIn(txtDay_);
    // A day or month that is not a whole number counts nothing.
    if (year && month && day) {
        for (int m = 1; m <= qMin(*month - 1, 12); ++m)
            e_.EnumMonth(m, *year);
        // Days past 31 name no file: the total is then the whole month's.
        for (int d = 1; d <= qMin(*day, 31); ++d)
            e_.EnumDay(e_.dayFilePath(*year, *month, d));
    }
    e_.ToDateCount = e_.TableCount;
    for (int i = 1; i <= ShownRows; ++i)
        showFigure(lblDaySum_[i], e_.ToDateCount, i + offset);
}

void frmPrintP::cmdNext_Click()
{
    const bool toSecond = cmdNext_->text() == QStringLiteral("&Next");
    PageBase_ = toSecond ? 29 : 1;
    cmdNext_->setText(toSecond ? QStringLiteral("&Back") : QStringLiteral("&Next"));
    for (int row = 1; row <= Rows; ++row)
        lblTable_[row]->setText(QStringLiteral("BÀN %1").arg(PageBase_ - 1 + row));
    showToday();
    ShowYearTotals(PageBase_ - 1);
}

void frmPrintP::cmdPrint_Click()
{
    printWindowImage(*this, printer_, boxes_, false);
}
