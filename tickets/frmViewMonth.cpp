#include "frmViewMonth.h"

#include "Clock.h"
#include "CountViewParts.h"
#include "UpDown.h"
#include "mEnum.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace CountViewParts;

namespace {
constexpr int BlockWidth = 195;
constexpr int RowTop = 82;
constexpr int RowHeight = 27;
} // namespace

frmViewMonth::frmViewMonth(mEnum& counts, const Clock& clock, WindowPrinter& printer, MessageBoxes& boxes,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , e_(counts), printer_(printer), boxes_(boxes)
{
    setWindowTitle(QStringLiteral("Enumeration for Month"));
    setFixedSize(800, 547);
    addTitle(this, width());

    // Four blocks side by side, each with a month and a year header; the second
    // block's month header is hidden.
    for (int block = 0; block < 4; ++block) {
        const int x = 10 + block * BlockWidth;
        const int monthIndex[] = {0, 1, 4, 6};
        const int yearIndex[] = {2, 3, 5, 7};
        QLabel* m = addHeader(this, QStringLiteral("lblSum_%1").arg(monthIndex[block]), QStringLiteral("TỔNG/THÁNG"),
                              QRect(x + 44, 52, 80, 24));
        addHeader(this, QStringLiteral("lblSum_%1").arg(yearIndex[block]), QStringLiteral("TỔNG/ NĂM"),
                  QRect(x + 124, 52, 66, 24));
        m->setVisible(block != 1);
    }
    for (int row = 1; row <= Rows; ++row) {
        // Rows 1-12, 13-24, 25-36 and 37-48 in four blocks; row 49 under the fourth.
        const int block = qMin((row - 1) / 12, 3);
        const int x = 10 + block * BlockWidth;
        const int y = RowTop + (row - 1 - block * 12) * RowHeight;
        const QString n = QString::number(row);
        lblTable_[row] = addLabel(this, QStringLiteral("lblTable_") + n, QStringLiteral("BÀN %1").arg(row),
                                  QRect(x, y, 50, 22));
        lblSo_[row] = addFigure(this, QStringLiteral("lblSo_") + n, QRect(x + 50, y, 64, 22), SoColour, Qt::AlignRight);
        lblNam_[row] = addFigure(this, QStringLiteral("lblNam_") + n, QRect(x + 124, y, 58, 22), QColor(),
                                 Qt::AlignRight);
        lblTable_[row]->setVisible(row <= ShownRows);
        lblSo_[row]->setVisible(row <= ShownRows);
    }

    const int y = RowTop + 13 * RowHeight + 30;
    addLabel(this, QStringLiteral("lblMonth"), QStringLiteral("Tháng"), QRect(20, y, 45, 24));
    txtDate_ = addBox(this, QStringLiteral("txtDate"), QRect(67, y, 44, 24), true);
    UDDate_ = new UpDown(txtDate_, 1, 12, this);
    UDDate_->setGeometry(111, y, 18, 24);
    UDDate_->setObjectName(QStringLiteral("UDDate"));
    addLabel(this, QStringLiteral("lblYear"), QStringLiteral("Năm"), QRect(145, y, 40, 24));
    txtYear_ = addBox(this, QStringLiteral("txtYear"), QRect(187, y, 56, 24), false);
    UdYear_ = new UpDown(txtYear_, 2005, 2099, this);
    UdYear_->setGeometry(243, y, 18, 24);
    UdYear_->setObjectName(QStringLiteral("UdYear"));

    QPushButton* print = addButton(this, QStringLiteral("cmdPrint"), QStringLiteral("&Print"), QRect(470, y, 100, 30));
    print->setStyleSheet(QStringLiteral("background-color: white;"));
    QPushButton* ok = addButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), QRect(580, y, 100, 30));
    QPushButton* exit = addButton(this, QStringLiteral("cmdExit"), QStringLiteral("EXIT"), QRect(690, y, 100, 30));
    connect(print, &QPushButton::clicked, this, &frmViewMonth::cmdPrint_Click);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtDate_, &QLineEdit::textChanged, this, &frmViewMonth::txtDate_Change);
    connect(txtYear_, &QLineEdit::textChanged, this, &frmViewMonth::UdYear_Change);

    const QDate today = clock.now().date();
    {
        const QSignalBlocker a(txtDate_), b(txtYear_);
        txtDate_->setText(QString::number(today.month()));
        txtYear_->setText(QString::number(today.year()));
    }
    UDDate_->followBuddy();
    UdYear_->followBuddy();
    UdYear_Change();
}

void frmViewMonth::showMonthColumn()
{
    mEnum::clear(e_.TableCount);
    const std::optional<int> month = numberIn(txtDate_);
    const std::optional<int> year = numberIn(txtYear_);
    if (month && year)
        e_.EnumMonth(*month, *year);
    for (int i = 1; i <= ShownRows; ++i)
        showFigure(lblSo_[i], e_.TableCount, i);
}

void frmViewMonth::txtDate_Change()
{
    showMonthColumn();
}

void frmViewMonth::UdYear_Change()
{
    mEnum::clear(e_.TableCount);
    mEnum::clear(e_.YearCount);
    if (const std::optional<int> year = numberIn(txtYear_))
        e_.CountYear(*year);
    for (int i = 1; i <= ShownRows; ++i)
        showFigure(lblNam_[i], e_.YearCount, i);
    showMonthColumn();
}

void frmViewMonth::cmdPrint_Click()
{
    printWindowImage(*this, printer_, boxes_, true);
}
