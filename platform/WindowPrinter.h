#pragma once

class QWidget;

// Prints a window's image as it is shown on the screen.
class WindowPrinter {
public:
    // The error number of a print that failed (no printer, a printer that would
    // not start or finish the page).
    static constexpr int PrinterError = 482;

    virtual ~WindowPrinter() = default;
    // Prints the window's current image on one page; false and *errorNumber set
    // when it could not be printed.
    virtual bool printWindow(QWidget& window, int* errorNumber) = 0;
};
