#pragma once
#include <QByteArray>
#include <QtGlobal>

// Hands a whole text to one bus printer (254 or 253). Texts of one printer go out
// whole and in the order they were handed over, never mixed with another text.
class TextPrinter {
public:
    virtual ~TextPrinter() = default;

    // Queues the text for the printer at bus address printerAddr; false when it
    // could not be queued (then nothing of it is sent).
    virtual bool printText(quint8 printerAddr, const QByteArray& text) = 0;
};
