#include "QtWindowPrinter.h"

#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <memory>

bool QtWindowPrinter::printWindow(QWidget& window, int* errorNumber)
{
    auto fail = [errorNumber] {
        if (errorNumber)
            *errorNumber = PrinterError;
        return false;
    };
    std::unique_ptr<QPrinter> printer;
    if (pdfPath_.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return fail();
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath_);
    }
    printer->setCopyCount(1);
    printer->setDocName(window.windowTitle());

    const QPixmap image = window.grab();
    QPainter painter;
    if (image.isNull() || !painter.begin(printer.get()))
        return fail();
    const QRect page = painter.viewport();
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(page.topLeft(), size), image);
    if (!painter.end())
        return fail();
    return true;
}
