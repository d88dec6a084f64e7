#include "TicketTexts.h"

#include <cmath>

namespace TicketTexts {

namespace {

const QByteArray CRLF("\r\n");

QByteArray esc(std::initializer_list<uchar> bytes)
{
    QByteArray out;
    for (uchar b : bytes)
        out += char(b);
    return out;
}

// Corner, rule of "=", corner.
QByteArray rule(uchar left, int equals, uchar right)
{
    return char(left) + QByteArray(equals, '=') + char(right);
}

QByteArray dateText(const QDateTime& now)
{
    return now.date().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
}

QByteArray timeText(const QDateTime& now)
{
    return now.time().toString(QStringLiteral("HH:mm:ss")).toLatin1();
}

// Centre, double height and width, "STT: ", the same again, the number.
QByteArray numberLine(const QByteArray& number)
{
    const QByteArray big = esc({0x1B, 0x21, 0x30});
    return esc({0x1B, 0x61, 0x01}) + big + "STT: " + big + number;
}

// Header 2 and footer 2 are left out when they hold only blanks.
bool printed(const QByteArray& line)
{
    for (char c : line) {
        if (c != ' ')
            return true;
    }
    return false;
}

// A title line, and the second one under it when it holds more than blanks.
template <typename Line>
void titleLines(Line& line, const QByteArray& first, const QByteArray& second)
{
    line(AlignStr(first));
    if (printed(second))
        line(AlignStr(second));
}

} // namespace

QByteArray AlignStr(const QByteArray& text)
{
    const int spare = InnerWidth - int(text.size());
    // Nearest whole number, an exact half to the even neighbour.
    const int left = int(std::lrint(spare / 2.0));
    const int right = spare - left;
    return '|' + QByteArray(std::max(left, 0), ' ') + text + QByteArray(std::max(right, 0), ' ') + '|';
}

QByteArray ParallelTicket(const QByteArray& number, const Titles& t, const QDateTime& now)
{
    constexpr int Narrow = 30; // the rules of this ticket are 32 columns
    const QByteArray middleRule = '|' + QByteArray(Narrow, '=') + '|';
    QByteArray out;
    auto line = [&out](const QByteArray& l) { out += l + CRLF; };

    line(esc({0x1B, 0x4B, 0xB4}));
    line(esc({0x1B, 0x72, 0x30}));
    line(esc({0x1B, 0x21, 0x00}));
    line(rule(0xD6, Narrow, 0xB7));
    titleLines(line, t.header1, t.header2);
    line(middleRule);
    line(esc({0x1B, 0x72, 0x01}) + numberLine(number));
    line(esc({0x1B, 0x72, 0x00}));
    line(esc({0x1B, 0x21, 0x00}) + "|   " + dateText(now) + QByteArray(6, ' ') + timeText(now) + "   |\r");
    line(middleRule);
    titleLines(line, t.footer1, t.footer2);
    line(rule(0xD3, Narrow, 0xBD));
    line(esc({0x1D, 0x56, 0x42, 0x05}));
    return out;
}

QByteArray Build_Print_Char(const QByteArray& number, const Titles& t, const QDateTime& now)
{
    const QByteArray middleRule = '|' + QByteArray(InnerWidth, '=') + '|';
    QByteArray out;
    auto line = [&out](const QByteArray& l) { out += l + CRLF; };

    line(rule(0xD6, InnerWidth, 0xB7));
    titleLines(line, t.header1, t.header2);
    line(middleRule);
    line({});
    line(esc({0x1B, 0x72, 0x01}) + numberLine(number));
    line({});
    line(esc({0x1B, 0x21, 0x00}) + "|  " + dateText(now) + QByteArray(16, ' ') + timeText(now) + "  |");
    line(middleRule);
    titleLines(line, t.footer1, t.footer2);
    line(rule(0xD3, InnerWidth, 0xBD));
    out += esc({0x1D, 0x56, 0x42, 0x05});
    return out;
}

QByteArray Print_OutTime(const QDateTime& now)
{
    QByteArray out;
    auto line = [&out](const QByteArray& l) { out += l + CRLF; };
    line(esc({0x1B, 0x21, 0x1E, 0x1B, 0x61, 0x31}) + "DA HET GIO GIAO DICH");
    line("OUT OFF TIME");
    line(QByteArray(25, '-'));
    line("XIN QUY KHACH VUI LONG QUAY LAI GIAO DICH VAO LUC KHAC!");
    line({});
    line("PLEASE COMBACK IN TIME...!");
    line(esc({0x1B, 0x21, 0x46}));
    line("Time: " + now.time().toString(QStringLiteral("HH:mm")).toLatin1() + "    Date: " + dateText(now));
    line(esc({0x1D, 0x56, 0x42, 0x50}));
    return out;
}

} // namespace TicketTexts
