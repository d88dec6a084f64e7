#include "WholeNumber.h"

std::optional<int> readWholeNumber(const QByteArray& text)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= end)
        return std::nullopt;
    int value = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 32768)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 32767)
        return std::nullopt;
    return value;
}

std::optional<int> readWholeNumberZeroPadded(const QByteArray& text)
{
    return readWholeNumber("00" + text);
}
