#include "CallSentence.h"

#include "WholeNumber.h"
#include "mSoundMain.h"

#include <optional>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The whole number of prefix + field + suffix (each at most a few characters), read
// without allocating.
std::optional<int> readFramed(const char* prefix, QByteArrayView field, const char* suffix)
{
    char buf[16];
    int n = 0;
    for (const char* p = prefix; *p && n < 15; ++p)
        buf[n++] = *p;
    for (char c : field) {
        if (n < 15)
            buf[n++] = c;
    }
    for (const char* p = suffix; *p && n < 15; ++p)
        buf[n++] = *p;
    return readWholeNumber(QByteArray::fromRawData(buf, n));
}

} // namespace

CallSentence BuildCallSentence(const QByteArray& text, int language, bool joinNumber)
{
    CallSentence s;
    const QByteArrayView all(text);
    const QByteArrayView counterField = all.first(qMin<qsizetype>(2, all.size()));
    const QByteArrayView numberField = all.size() > 2 ? all.sliced(2, qMin<qsizetype>(7, all.size() - 2)) : QByteArrayView();
    const QByteArrayView floorField = all.size() > 9 ? all.sliced(9, qMin<qsizetype>(2, all.size() - 9)) : QByteArrayView();
    auto add = [&s](qint16 code) { s.codes[std::size_t(s.count++)] = code; };
    auto broken = [&s] {
        s.outcome = CallSentence::Outcome::Broken;
        return s;
    };
    // A field's digits one by one, blanks passed over; false at any other character.
    auto addDigits = [&add](QByteArrayView field) {
        for (char c : field) {
            if (c == ' ')
                continue;
            if (!isDigit(c))
                return false;
            add(qint16(c - '0'));
        }
        return true;
    };

    const std::optional<int> counter = readFramed("00", counterField.trimmed(), "");
    if (!counter)
        return broken();

    if (numberField == "FFFFFFF" || numberField == "AAAAAAA") {
        s.outcome = CallSentence::Outcome::NoNumber;
        return s;
    }

    add(mSoundMain::kCodeOpening);
    // Every digit is spoken, leading zeros included.
    for (char c : numberField) {
        if (c == ' ' || c == 'A' || c == 'F')
            continue;
        if (!isDigit(c))
            return broken();
        add(qint16(c - '0'));
    }

    add(mSoundMain::kCodeBeforeCounter);
    if (joinNumber && *counter >= 10) {
        add(qint16(*counter + mSoundMain::kCodeJoinedNumberOffset));
    } else if (!addDigits(counterField)) {
        return broken();
    }

    if (!floorField.isEmpty()) {
        // A "0" appended, so a right-aligned " 1" reads 10 and two blanks read 0.
        const std::optional<int> floor = readFramed("", floorField, "0");
        if (!floor)
            return broken();
        if (*floor != 0) {
            add(mSoundMain::kCodeBeforeFloor);
            if (!addDigits(floorField))
                return broken();
        }
    }

    if (language == 1)
        add(mSoundMain::kCodeChineseEnd);
    return s;
}
