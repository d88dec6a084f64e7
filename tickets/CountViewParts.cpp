#include "CountViewParts.h"

#include "MessageBoxes.h"
#include "WholeNumber.h"
#include "WindowPrinter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace CountViewParts {

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}

QLabel* addTitle(QWidget* parent, int width)
{
    QLabel* t = addLabel(parent, QStringLiteral("lblTitle"), QStringLiteral("THỐNG KÊ SỐ ĐÃ VÀO TỪNG BÀN GIAO DỊCH"),
                         QRect(10, 8, width - 20, 34));
    t->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSize(16);
    t->setFont(f);
    QPalette p = t->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    t->setPalette(p);
    return t;
}

QLabel* addHeader(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    QLabel* l = addLabel(parent, name, text, at);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}

QLabel* addFigure(QWidget* parent, const QString& name, const QRect& at, const QColor& colour, Qt::Alignment align)
{
    QLabel* l = addLabel(parent, name, QString(), at);
    l->setAlignment(align | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSize(10);
    l->setFont(f);
    if (colour.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    return l;
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, const QRect& at)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* addBox(QWidget* parent, const QString& name, const QRect& at, bool typing)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(at);
    box->setReadOnly(!typing);
    box->setMaxLength(10);
    return box;
}

std::optional<int> numberIn(const QLineEdit* box)
{
    return readWholeNumber(box->text().toLatin1());
}

void showFigure(QLabel* label, const mEnum::Counts& counts, int counter)
{
    label->setText(counter >= 1 && counter <= mEnum::Counters ? QString::number(counts[counter]) : QString());
}

void printWindowImage(QDialog& window, WindowPrinter& printer, MessageBoxes& boxes, bool onWhite)
{
    const QPalette kept = window.palette();
    const bool keptFill = window.autoFillBackground();
    if (onWhite) {
        QPalette white = kept;
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
    }
    int error = 0;
    const bool printed = printer.printWindow(window, &error);
    if (onWhite) {
        window.setPalette(kept);
        window.setAutoFillBackground(keptFill);
    }
    if (!printed)
        boxes.show(QString::number(error), QCoreApplication::applicationName(), MessageBoxes::Icon::None,
                   MessageBoxes::Kind::DeviceFailure);
}

} // namespace CountViewParts
