#pragma once
#include <QSpinBox>

#include <optional>

class QLineEdit;

// An up-down button pair bound to a text box: a click steps the box's number (the
// range's low end when the box holds none) within the range and writes the new value
// into the box, whose own change handler then runs. Only the arrows are shown.
class UpDown : public QSpinBox {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent);
    void stepBy(int steps) override;
    // Takes up the box's number after a change made with the box's signals blocked.
    void followBuddy();

protected:
    // By the box's number, not the spin box's own value: an arrow works whenever a
    // click would move the number.
    StepEnabled stepEnabled() const override;

private:
    // The box's number as typed, if it holds one.
    std::optional<int> typed() const;
    // The number a click steps from: the box's, held in the range.
    int shown() const;

    QLineEdit* buddy_;
};
