#pragma once
#include "mEnum.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <optional>

class MessageBoxes;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class WindowPrinter;

// What the day and month count views share: their labels and buttons, the reading of
// the date boxes and the printing of the window's image.
namespace CountViewParts {

const QColor SoColour(192, 0, 192);   // the day or month figures
const QColor DaySumColour(0, 0, 192); // the to-date figures

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at);
QLabel* addTitle(QWidget* parent, int width);
QLabel* addHeader(QWidget* parent, const QString& name, const QString& text, const QRect& at);
// A figure column's label: coloured (when a colour is given), 10-point, aligned.
QLabel* addFigure(QWidget* parent, const QString& name, const QRect& at, const QColor& colour,
                  Qt::Alignment align);
QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, const QRect& at);
QLineEdit* addBox(QWidget* parent, const QString& name, const QRect& at, bool typing);

// A date box's text as a whole number; none when it is not one.
std::optional<int> numberIn(const QLineEdit* box);

// The figure of a counter, or nothing for a row whose counter has no counts.
void showFigure(QLabel* label, const mEnum::Counts& counts, int counter);

// Prints the window's image; on white when asked, the window's own colours coming
// back afterwards whether the print worked or not. A failed print shows the error
// number under the program's title.
void printWindowImage(QDialog& window, WindowPrinter& printer, MessageBoxes& boxes, bool onWhite);

} // namespace CountViewParts
