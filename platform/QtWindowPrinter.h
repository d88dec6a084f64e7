#pragma once
#include "WindowPrinter.h"

#include <QString>

// Window images through QPrinter: on the system's default printer (CUPS), one copy,
// the image scaled to fit the page; or into a PDF file when one is named (tests).
class QtWindowPrinter : public WindowPrinter {
public:
    explicit QtWindowPrinter(QString pdfPath = {}) : pdfPath_(std::move(pdfPath)) {}
    bool printWindow(QWidget& window, int* errorNumber) override;

private:
    QString pdfPath_;
};
