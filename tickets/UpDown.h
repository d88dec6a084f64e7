#pragma once
#include <QSpinBox>

class QLineEdit;

// An up-down button pair bound to a text box: a click steps the box's number (the
// range's low end when the box holds none) within the range and writes the new value
// into the box, whose own change handler then runs. Only the arrows are shown.
class UpDown : public QSpinBox {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent);
    void stepBy(int steps) override;

private:
    QLineEdit* buddy_;
};
