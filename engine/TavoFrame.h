#pragma once
#include <QByteArray>

// The bus frames. Characters are 8-bit bytes; nothing here goes through QString.
namespace Tavo {
constexpr char STX = 2;
constexpr char ETX = 3;
constexpr int FrameLength = 17;
}

// STX, address (2 upper-case hex), code (2), data (9, right-aligned, "0"-padded,
// a longer text keeps its last 9), checksum (2 hex), ETX.
QByteArray BuildTavoFrame(int address, const QByteArray& code, const QByteArray& data);

// Checks a received frame without its ETX (STX and 15 characters when complete):
// the checksum makes the sum of positions 2..end 0 modulo 256, and the address is
// pollAddr. Hex digits may be lower case. Too short or not hex: false.
bool CheckTavoFrame(const QByteArray& rx, int pollAddr);

// STX, "5A", address (2 upper-case hex), text, ETX: no code field, no checksum.
QByteArray DisplayTextFrame(int address, const QByteArray& text);

// Two hex digits (either case) at pos of a frame as a number; -1 when they are not hex.
int FrameHexByte(const QByteArray& frame, qsizetype pos);

// The address field of a frame as upper-case hex of the low byte.
QByteArray HexAddress(int address);
