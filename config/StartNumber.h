#pragma once
#include <QString>

#include <optional>

// Where the start-number dialog puts the first number of a new day: the engine's
// running number and the next slot of each key list.
class StartNumberTarget {
public:
    virtual ~StartNumberTarget() = default;
    // number lies in 1..999.
    virtual void setStartNumber(int number) = 0;
};

// The start number that a typed text gives: the text read as a plain decimal number
// (digits with an optional sign and decimal point, no exponent) and rounded to the nearest whole number (a half to the even neighbour). Empty when
// the text is blank, not a number, or the whole number lies outside 1..999.
std::optional<int> ParseStartNumber(const QString& text);
