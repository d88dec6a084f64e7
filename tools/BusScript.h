#pragma once
#include <QByteArray>

#include <deque>
#include <map>
#include <optional>

// What one simulated device answers to a valid frame addressed to it.
struct ScriptedAnswer {
    QByteArray code;   // exactly 2 characters
    QByteArray data;   // at most 9 characters; the frame pads it with "0"
    int delayMs = 0;
};

// Decimal 0-255 or 0xHH; nothing else.
std::optional<int> ParseBusAddress(const QByteArray& text);

// Checks the three pieces of an answer; an empty delay means 0. On failure returns
// nullopt and sets *error.
std::optional<ScriptedAnswer> ParseScriptedAnswer(const QByteArray& code, const QByteArray& data,
                                                  const QByteArray& delay, QByteArray* error);

// The command-line form ADDR=CODE:DATA[@DELAYMS].
std::optional<std::pair<int, ScriptedAnswer>> ParseAnswerOption(const QByteArray& option, QByteArray* error);

// Standing answers and queued one-shot answers per address.
class BusScript {
public:
    void setStanding(int address, const ScriptedAnswer& answer) { m_standing[address] = answer; }
    void queueOnce(int address, const ScriptedAnswer& answer) { m_once[address].push_back(answer); }
    // Forgets both the standing answer and any queued one-shot answers.
    void silence(int address);
    // The answer for the next valid frame to address: the first queued one-shot, else the standing one.
    std::optional<ScriptedAnswer> takeAnswer(int address);

private:
    std::map<int, ScriptedAnswer> m_standing;
    std::map<int, std::deque<ScriptedAnswer>> m_once;
};
