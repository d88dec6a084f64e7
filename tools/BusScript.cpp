#include "BusScript.h"

namespace {

constexpr int MaxDelayMs = 3600 * 1000;

bool allDigits(const QByteArray& s, int base)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        const bool digit = c >= '0' && c <= '9';
        const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(base == 16 && hexLetter))
            return false;
    }
    return true;
}

// Printable, no blank: the answer travels inside a frame and is typed on one line.
bool printableWord(const QByteArray& s)
{
    for (char c : s)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

} // namespace

std::optional<int> ParseBusAddress(const QByteArray& text)
{
    const bool hex = text.startsWith("0x") || text.startsWith("0X");
    const QByteArray digits = hex ? text.mid(2) : text;
    // Length limits keep toInt clear of overflow and of leading junk.
    if (!allDigits(digits, hex ? 16 : 10) || digits.size() > (hex ? 2 : 3))
        return std::nullopt;
    const int value = digits.toInt(nullptr, hex ? 16 : 10);
    if (value > 255)
        return std::nullopt;
    return value;
}

std::optional<ScriptedAnswer> ParseScriptedAnswer(const QByteArray& code, const QByteArray& data,
                                                  const QByteArray& delay, QByteArray* error)
{
    if (code.size() != 2 || !printableWord(code)) {
        *error = "code must be 2 printable characters: " + code;
        return std::nullopt;
    }
    if (data.size() > 9 || !printableWord(data)) {
        *error = "data must be at most 9 printable characters: " + data;
        return std::nullopt;
    }
    ScriptedAnswer answer{code, data, 0};
    if (!delay.isEmpty()) {
        if (!allDigits(delay, 10) || delay.size() > 7 || delay.toInt() > MaxDelayMs) {
            *error = "delay must be 0 to " + QByteArray::number(MaxDelayMs) + " ms: " + delay;
            return std::nullopt;
        }
        answer.delayMs = delay.toInt();
    }
    return answer;
}

std::optional<std::pair<int, ScriptedAnswer>> ParseAnswerOption(const QByteArray& option, QByteArray* error)
{
    const qsizetype eq = option.indexOf('=');
    const qsizetype colon = option.indexOf(':', eq + 1);
    if (eq < 0 || colon < 0) {
        *error = "expected ADDR=CODE:DATA[@DELAYMS]: " + option;
        return std::nullopt;
    }
    const auto address = ParseBusAddress(option.left(eq));
    if (!address) {
        *error = "address must be 0-255 or 0xHH: " + option.left(eq);
        return std::nullopt;
    }
    QByteArray data = option.mid(colon + 1);
    QByteArray delay;
    if (const qsizetype at = data.lastIndexOf('@'); at >= 0) {
        delay = data.mid(at + 1);
        data.truncate(at);
        if (delay.isEmpty()) {
            *error = "missing delay after @: " + option;
            return std::nullopt;
        }
    }
    const auto answer = ParseScriptedAnswer(option.mid(eq + 1, colon - eq - 1), data, delay, error);
    if (!answer)
        return std::nullopt;
    return std::make_pair(*address, *answer);
}

void BusScript::silence(int address)
{
    m_standing.erase(address);
    m_once.erase(address);
}

std::optional<ScriptedAnswer> BusScript::takeAnswer(int address)
{
    if (auto it = m_once.find(address); it != m_once.end() && !it->second.empty()) {
        const ScriptedAnswer answer = it->second.front();
        it->second.pop_front();
        return answer;
    }
    if (auto it = m_standing.find(address); it != m_standing.end())
        return it->second;
    return std::nullopt;
}
