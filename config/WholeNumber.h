#pragma once
#include <QByteArray>
#include <optional>

// Reads a stored or typed text as a 16-bit whole number: surrounding blanks are
// allowed, then an optional sign and decimal digits. Anything else (letters, an empty
// text, a blank inside, a value outside -32768..32767) cannot be read: nullopt.
std::optional<int> readWholeNumber(const QByteArray& text);

// The readers of the settings boxes put "00" in front first, so an empty box reads 0.
std::optional<int> readWholeNumberZeroPadded(const QByteArray& text);
