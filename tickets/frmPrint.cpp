#include "frmPrint.h"

#include "Clock.h"
#include "RawPrinterPort.h"

QDateTime frmPrint::now() const
{
    return clock_.now();
}

bool frmPrint::Print_Char(const QByteArray& number, const QByteArray& header1, const QByteArray& header2,
                          const QByteArray& footer1, const QByteArray& footer2)
{
    const QByteArray ticket =
        TicketTexts::ParallelTicket(number, {header1, header2, footer1, footer2}, now());
    if (!lpt1_.open())
        return false;
    // Nothing stays open after a failed write.
    const bool written = lpt1_.write(ticket);
    lpt1_.close();
    return written;
}

QByteArray frmPrint::Build_Print_Char(const QByteArray& number, const QByteArray& header1,
                                      const QByteArray& header2, const QByteArray& footer1,
                                      const QByteArray& footer2) const
{
    return TicketTexts::Build_Print_Char(number, {header1, header2, footer1, footer2}, now());
}

void frmPrint::PrintDirectFor(int keyAddr, const QByteArray& text)
{
    if (const int printer = PrintQueue::printerFor(keyAddr))
        queue_.printText(quint8(printer), text);
}
