#include "CounterKeypad.h"

#include "TavoFrame.h"

#include <QList>

std::optional<std::pair<int, CounterKeypad>> CounterKeypad::FromOption(const QByteArray& option, QByteArray* error)
{
    const qsizetype colon = option.indexOf(':');
    const auto address = ParseBusAddress(colon < 0 ? option : option.left(colon));
    if (!address || *address < 1 || *address > 15) {
        *error = "counter keypad address must be 1-15: " + option;
        return std::nullopt;
    }
    const QByteArray keys = colon < 0 ? QByteArray(DefaultKeys) : option.mid(colon + 1);
    CounterKeypad keypad;
    for (const QByteArray& key : keys.split(',')) {
        Press press{key.left(2), *address};
        if (press.code == "03" && key.size() > 2) {
            const auto target = key.at(2) == '>' ? ParseBusAddress(key.mid(3)) : std::nullopt;
            if (!target) {
                *error = "transfer key must be 03 or 03>COUNTER: " + key;
                return std::nullopt;
            }
            press.target = *target;
        } else if (key.size() != 2 || !(key == "00" || key == "02" || key == "03" || key == "04" || key == "CA")) {
            *error = "keys are 00, 02, 03, 03>COUNTER, 04 and CA: " + key;
            return std::nullopt;
        }
        keypad.presses_.push_back(press);
    }
    return std::make_pair(*address, keypad);
}

std::optional<ScriptedAnswer> CounterKeypad::answer(const QByteArray& code, const QByteArray& data)
{
    if (code == "E5") {
        number_ = data.right(4);
        return std::nullopt;
    }
    if (code == "E1" || code == "E3") {
        number_ = "0000";
        return std::nullopt;
    }
    if (code != "EE" || presses_.empty())
        return std::nullopt;
    const Press& press = presses_[next_];
    next_ = (next_ + 1) % presses_.size();
    // Data: sub-code, transfer target (two hex digits), a "0", the ticket number.
    if (press.code == "03")
        return ScriptedAnswer{press.code, "00" + HexAddress(press.target) + "0" + number_, 0};
    if (press.code == "04" || press.code == "CA")
        return ScriptedAnswer{press.code, "00000" + number_, 0};
    return ScriptedAnswer{press.code, "000000000", 0};
}
