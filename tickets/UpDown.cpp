#include "UpDown.h"

#include "WholeNumber.h"

#include <QLineEdit>

UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent) : QSpinBox(parent), buddy_(buddy)
{
    setRange(minimum, maximum);
    setSingleStep(1);
    setFixedWidth(18);
    setFocusPolicy(Qt::NoFocus);
    // The spin box's own value follows the box, so the arrows are drawn as they work.
    followBuddy();
    connect(buddy_, &QLineEdit::textChanged, this, &UpDown::followBuddy);
}

std::optional<int> UpDown::typed() const
{
    return readWholeNumber(buddy_->text().toLatin1());
}

int UpDown::shown() const
{
    const std::optional<int> n = typed();
    return n ? qBound(minimum(), *n, maximum()) : minimum();
}

void UpDown::followBuddy()
{
    setValue(shown());
    update();
}

QAbstractSpinBox::StepEnabled UpDown::stepEnabled() const
{
    const int n = shown();
    // A number typed outside the range (day "45") moves to the range whichever arrow
    // is clicked: each steps from the range's end.
    const std::optional<int> number = typed();
    const bool outside = number && *number != n;
    StepEnabled on = StepNone;
    if (n > minimum() || outside)
        on |= StepDownEnabled;
    if (n < maximum() || outside)
        on |= StepUpEnabled;
    return on;
}

void UpDown::stepBy(int steps)
{
    const int to = qBound(minimum(), shown() + steps * singleStep(), maximum());
    setValue(to);
    buddy_->setText(QString::number(to));
}
