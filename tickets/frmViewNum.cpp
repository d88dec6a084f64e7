#include "frmViewNum.h"

#include "CounterLists.h"
#include "DayReport.h"
#include "ViewNumStore.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

constexpr int ColumnWidth = 440;
constexpr int RowTop = 70;
constexpr int RowHeight = 28;

QLabel* label(const QString& text, QWidget* parent, const QRect& at, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent, const QRect& at)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmViewNum::frmViewNum(ViewNumStore& store, const CounterLists& lists, QWidget* parent)
    : QDialog(parent), store_(store), lists_(lists)
{
    setWindowTitle(QStringLiteral("Enumeration"));
    setFixedSize(2 * ColumnWidth + 20, RowTop + 14 * RowHeight + 70);

    auto* title = label(QStringLiteral("THỐNG KÊ SỐ ĐÃ VÀO TỪNG BÀN GIAO DỊCH"), this, QRect(10, 8, width() - 20, 28),
                        "lblTitle");
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 4);
    title->setFont(tf);

    // Column headers over each column: number, call time and date, seconds, total.
    for (int side = 0; side < 2; ++side) {
        const int x = 10 + side * ColumnWidth;
        const QString n = QString::number(side);
        QLabel* headers[] = {
            label(QStringLiteral("Số Vào"), this, QRect(x + 70, 44, 60, 20)),
            label(QStringLiteral("Giờ - Ngày"), this, QRect(x + 150, 44, 120, 20)),
            label(QStringLiteral("Số Giây"), this, QRect(x + 290, 44, 60, 20)),
            label(QStringLiteral("TỔNG SỐ"), this, QRect(x + 360, 44, 70, 20)),
        };
        const char* names[] = {"lblSovao_", "lblNgay_", "lblSecond_", "lblSum_"};
        for (int i = 0; i < 4; ++i) {
            headers[i]->setObjectName(QLatin1String(names[i]) + n);
            // The right column shows counter 15 alone, under its total header only.
            headers[i]->setVisible(side == 0 || i == 3);
        }
    }

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int row = 1; row <= Rows; ++row) {
        const int x = 10 + (row - 1) / 14 * ColumnWidth;
        const int y = RowTop + (row - 1) % 14 * RowHeight;
        const QString n = QString::number(row);
        lblTable_[row] = label(QString(), this, QRect(x, y, 60, 24), nullptr);
        lblTable_[row]->setObjectName(QStringLiteral("lblTable_") + n);
        cboNum_[row] = new QComboBox(this);
        cboNum_[row]->setObjectName(QStringLiteral("cboNum_") + n);
        cboNum_[row]->setGeometry(x + 65, y, 290, 24);
        cboNum_[row]->setFont(fixed);
        lblSo_[row] = label(QString(), this, QRect(x + 360, y, 60, 24), nullptr);
        lblSo_[row]->setObjectName(QStringLiteral("lblSo_") + n);
        lblSo_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const bool shown = row <= ShownRows;
        lblTable_[row]->setVisible(shown);
        cboNum_[row]->setVisible(shown);
        lblSo_[row]->setVisible(shown);
    }

    const int bottom = RowTop + 14 * RowHeight + 20;
    label(QStringLiteral(" Print time"), this, QRect(10, bottom, 80, 26), "lblPrint");
    txtPrint_ = new QLineEdit(this);
    txtPrint_->setObjectName(QStringLiteral("txtPrint"));
    txtPrint_->setGeometry(95, bottom, 80, 26);
    // A double quote or line break could not be stored in time1.tmr.
    txtPrint_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"\\r\\n]*")), txtPrint_));
    connect(txtPrint_, &QLineEdit::textEdited, this,
            [this](const QString& text) { store_.setTxtPrint(text.toLatin1()); });

    cmdNext_ = button(QStringLiteral("&Next"), "cmdNext", this, QRect(width() - 440, bottom, 100, 30));
    auto* print = button(QStringLiteral("&Print"), "cmdPrint", this, QRect(width() - 330, bottom, 100, 30));
    auto* exit = button(QStringLiteral("EXIT"), "cmdExit", this, QRect(width() - 220, bottom, 100, 30));
    auto* ok = button(QStringLiteral("OK"), "cmdOK", this, QRect(width() - 110, bottom, 100, 30));
    connect(cmdNext_, &QPushButton::clicked, this, &frmViewNum::cmdNext_Click);
    connect(print, &QPushButton::clicked, this, &frmViewNum::cmdPrint_Click);
    connect(exit, &QPushButton::clicked, this, &frmViewNum::cmdExit_Click);
    connect(ok, &QPushButton::clicked, this, &frmViewNum::cmdOK_Click);

    fillRows();
    // A view just loaded starts from the file's time, "00:00" without one.
    store_.close();
    LoadPrintTime();
}

void frmViewNum::fillRows()
{
    for (int row = 1; row <= Rows; ++row) {
        lblTable_[row]->setText(QStringLiteral("BÀN %1").arg(first_ - 1 + row));
        cboNum_[row]->clear();
        lblSo_[row]->clear();
    }
    for (int row = 1; row <= ShownRows; ++row) {
        // Only counters 1..15 have lists; the second page's rows stay empty.
        const QList<QByteArray> entries = DayReport::Entries(lists_, first_ - 1 + row);
        for (const QByteArray& e : entries)
            cboNum_[row]->addItem(QString::fromLatin1(e));
        cboNum_[row]->setCurrentIndex(entries.isEmpty() ? -1 : 0);
        lblSo_[row]->setText(QString::number(entries.size()));
    }
}

void frmViewNum::LoadPrintTime()
{
    // A time typed but not saved gives way to the file's; without a readable file
    // the box keeps what it holds.
    if (store_.isLoaded())
        store_.LoadPrintTime();
    txtPrint_->setText(QString::fromLatin1(store_.txtPrint()));
}

void frmViewNum::cmdNext_Click()
{
    const bool toSecond = first_ == 1;
    first_ = toSecond ? 29 : 1;
    cmdNext_->setText(toSecond ? QStringLiteral("&Back") : QStringLiteral("&Next"));
    fillRows();
    LoadPrintTime();
}

void frmViewNum::cmdPrint_Click()
{
    store_.cmdPrint_Click();
}

void frmViewNum::cmdOK_Click()
{
    // A file that cannot be written is not reported; the view closes all the same.
    store_.SavePrintTime();
    accept();
}

void frmViewNum::cmdExit_Click()
{
    reject();
}

void frmViewNum::done(int result)
{
    // Closed by any way: the next use of the report time reads the file again.
    store_.close();
    QDialog::done(result);
}
