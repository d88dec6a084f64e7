#include "UpDown.h"

#include "WholeNumber.h"

#include <QLineEdit>

UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent) : QSpinBox(parent), buddy_(buddy)
{
    setRange(minimum, maximum);
    setSingleStep(1);
    setFixedWidth(18);
    setFocusPolicy(Qt::NoFocus);
}

void UpDown::stepBy(int steps)
{
    const std::optional<int> shown = readWholeNumber(buddy_->text().toLatin1());
    const int from = shown ? qBound(minimum(), *shown, maximum()) : minimum();
    const int to = qBound(minimum(), from + steps * singleStep(), maximum());
    setValue(to);
    buddy_->setText(QString::number(to));
}
