#pragma once
#include "BusScript.h"

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

// A counter keypad worked by a clerk who presses the keys of a fixed list in turn,
// one key for each poll, starting over after the last. It keeps the number of the
// ticket the console last gave it ("E5") and reports that number with the finish,
// transfer and recall keys; "E1" and "E3" leave it with no ticket ("0000").
class CounterKeypad {
public:
    // The keys a clerk presses: "00" idle, "02" next, "03" transfer (to the
    // counter after ">", this keypad's own counter without one), "04" finish, "CA" recall.
    static constexpr const char* DefaultKeys = "02,CA,04,00,02,03";

    // The command-line form ADDR[:KEY,KEY,...], ADDR 1-15.
    static std::optional<std::pair<int, CounterKeypad>> FromOption(const QByteArray& option, QByteArray* error);

    // The keypad's answer to a valid frame addressed to it: a key press for a poll
    // ("EE"), nothing for the console's replies.
    std::optional<ScriptedAnswer> answer(const QByteArray& code, const QByteArray& data);

    QByteArray number() const { return number_; }

private:
    struct Press {
        QByteArray code;
        int target = 0;
    };
    std::vector<Press> presses_;
    std::size_t next_ = 0;
    QByteArray number_ = "0000";
};
