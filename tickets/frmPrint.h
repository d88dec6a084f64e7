#pragma once
#include "PrintQueue.h"
#include "TicketTexts.h"

#include <QByteArray>

class Clock;
class RawPrinterPort;

// The printing procedures of the console: the ticket on the parallel port, the
// ticket and the notice as texts for a bus printer, and the sender of such texts.
class frmPrint {
public:
    frmPrint(const Clock& clock, RawPrinterPort& lpt1, BusPrinterLink& link)
        : clock_(clock), lpt1_(lpt1), link_(link), queue_(link)
    {
    }

    // Writes the parallel-port ticket to "LPT1": opened, written, closed. False when
    // the port cannot be opened or stops taking bytes; the port is closed then too.
    bool Print_Char(const QByteArray& number, const QByteArray& header1, const QByteArray& header2,
                    const QByteArray& footer1, const QByteArray& footer2);
    QByteArray Build_Print_Char(const QByteArray& number, const QByteArray& header1, const QByteArray& header2,
                                const QByteArray& footer1, const QByteArray& footer2) const;
    static QByteArray AlignStr(const QByteArray& text) { return TicketTexts::AlignStr(text); }
    QByteArray Print_OutTime() const { return TicketTexts::Print_OutTime(now()); }

    // Sends a text to the bus printer of the current KeyAddr (254 for 255, 253 for
    // 170, none for any other), read once, when the text is handed over.
    void PrintDirect(const QByteArray& text) { PrintDirectFor(link_.KeyAddr(), text); }
    void PrintDirectFor(int keyAddr, const QByteArray& text);

    PrintQueue& queue() { return queue_; }

private:
    QDateTime now() const;

    const Clock& clock_;
    RawPrinterPort& lpt1_;
    BusPrinterLink& link_;
    PrintQueue queue_;
};
