#include "TavoFrame.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray lastChars(const QByteArray& s, qsizetype n)
{
    return s.size() <= n ? s : s.right(n);
}

} // namespace

int FrameHexByte(const QByteArray& s, qsizetype pos)
{
    if (pos < 0 || pos + 1 >= s.size())
        return -1;
    const int hi = hexValue(s[pos]);
    const int lo = hexValue(s[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

QByteArray HexAddress(int address)
{
    return QByteArray::number(address & 0xFF, 16).toUpper().rightJustified(2, '0');
}

QByteArray BuildTavoFrame(int address, const QByteArray& code, const QByteArray& data)
{
    const QByteArray s = HexAddress(address) + code + lastChars(QByteArray(14, '0') + data, 9);
    unsigned sum = 0;
    for (qsizetype i = 0; i < 13 && i < s.size(); ++i)
        sum += static_cast<unsigned char>(s[i]);
    // 256 - (S mod 256), written as the last two hex digits: "00" when S mod 256 is 0.
    const QByteArray check = lastChars("00" + QByteArray::number(256 - sum % 256, 16).toUpper(), 2);
    QByteArray frame;
    frame.reserve(Tavo::FrameLength);
    frame += Tavo::STX;
    frame += s;
    frame += check;
    frame += Tavo::ETX;
    return frame;
}

bool CheckTavoFrame(const QByteArray& rx, int pollAddr)
{
    // Needs STX, two address digits and two checksum digits at least.
    if (rx.size() < 5)
        return false;
    unsigned sum = 0;
    for (qsizetype i = 1; i <= rx.size() - 3; ++i)
        sum += static_cast<unsigned char>(rx[i]);
    const int k = FrameHexByte(rx, rx.size() - 2);
    const int a = FrameHexByte(rx, 1);
    if (k < 0 || a < 0)
        return false;
    return (sum + unsigned(k)) % 256 == 0 && a == pollAddr;
}

QByteArray DisplayTextFrame(int address, const QByteArray& text)
{
    QByteArray frame;
    frame += Tavo::STX;
    frame += "5A";
    frame += HexAddress(address);
    frame += text;
    frame += Tavo::ETX;
    return frame;
}
