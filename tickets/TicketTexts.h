#pragma once
#include <QByteArray>
#include <QDateTime>

// The texts printed for a customer: the parallel-port ticket, the bus-printer
// ticket and the out-of-hours notice, as the bytes a receipt printer receives
// (ESC/POS commands inline). The titles are TCVN3 bytes and pass unchanged.
namespace TicketTexts {

// The printer kind fixes the boxed width at build time: a thermal printer.
constexpr const char* PrinterKind = "NHIET";
// Columns between the two borders of a boxed line.
constexpr int InnerWidth = 38;

struct Titles {
    QByteArray header1, header2, footer1, footer2;
};

// The text between two "|", centred in InnerWidth columns (an exact half goes to
// the even count on the left); a longer text stands between the bars as it is.
QByteArray AlignStr(const QByteArray& text);

// What Print_Char writes to the parallel port.
QByteArray ParallelTicket(const QByteArray& number, const Titles& titles, const QDateTime& now);
// The bus-printer ticket, one text.
QByteArray Build_Print_Char(const QByteArray& number, const Titles& titles, const QDateTime& now);
// The out-of-hours notice.
QByteArray Print_OutTime(const QDateTime& now);

} // namespace TicketTexts
