#include "TicketDevices.h"

#include "FrameSplitter.h"

namespace {

bool isPrinter(int address)
{
    return address == 253 || address == 254;
}

// Feed to the cutting position and cut: the end of every printed text.
bool endsWithCut(const QByteArray& text)
{
    return text.size() >= 4 && text.at(text.size() - 4) == 0x1D && text.at(text.size() - 3) == 0x56
        && text.at(text.size() - 2) == 0x42;
}

} // namespace

QByteArray TicketDevices::keyBits(const QList<int>& keys)
{
    int bits = 0;
    for (int k : keys)
        bits |= 1 << (k - 1);
    auto hex = [](int v) { return QByteArray::number(v, 16).toUpper().rightJustified(2, '0'); };
    return hex(bits & 0xFF) + hex(bits >> 8) + "00000";
}

void TicketDevices::press(int keypad, const QList<int>& keys)
{
    presses_[keypad].push_back(keyBits(keys));
}

bool TicketDevices::pressOption(const QByteArray& text, QByteArray* error)
{
    int keypad = 255;
    QByteArray keyList = text;
    const qsizetype colon = text.indexOf(':');
    if (colon >= 0) {
        const auto address = ParseBusAddress(text.left(colon));
        if (!address) {
            *error = "keypad address must be 0-255 or 0xHH: " + text.left(colon);
            return false;
        }
        keypad = *address;
        keyList = text.mid(colon + 1);
    }
    QList<int> keys;
    for (const QByteArray& k : keyList.split(',')) {
        bool ok = false;
        const int key = k.trimmed().toInt(&ok);
        if (!ok || key < 1 || key > 10) {
            *error = "keys are 1-10, separated by commas: " + keyList;
            return false;
        }
        keys.append(key);
    }
    press(keypad, keys);
    return true;
}

QList<QByteArray> TicketDevices::received(int address, const QByteArray& frame)
{
    if (!isPrinter(address) || frame.size() != 17)
        return {};
    const QByteArray code = frame.mid(3, 2);
    const QByteArray data = frame.mid(5, 9);
    const QByteArray who = "PRINT " + QByteArray::number(address) + ' ';
    Printer& p = printers_[address];
    if (code == "F2") {
        // A count digit and 8 characters, of which the count are real.
        const int count = data.at(0) - '0';
        if (count < 1 || count > 8)
            return {};
        p.text += data.mid(1, count);
        if (!endsWithCut(p.text))
            return {};
        const QByteArray text = p.text;
        p.text.clear();
        return {who + EscapedBytes(text)};
    }
    if (code == "F5") {
        p.number = data.right(4);
    } else if (code == "F0") {
        p.date = data.right(6);
    } else if (code == "F1") {
        const QByteArray line = who + "ROM " + p.number + ' ' + p.date + ' ' + data.right(6);
        p.number.clear();
        p.date.clear();
        return {line};
    }
    return {};
}

std::optional<ScriptedAnswer> TicketDevices::takePress(int address, const QByteArray& frame)
{
    auto it = presses_.find(address);
    if (it == presses_.end() || it->second.empty() || frame.mid(3, 2) != "EE")
        return std::nullopt;
    ScriptedAnswer answer{"0B", it->second.front(), 0};
    it->second.pop_front();
    return answer;
}

std::optional<ScriptedAnswer> TicketDevices::printerAnswer(int address) const
{
    if (!isPrinter(address))
        return std::nullopt;
    return ScriptedAnswer{"CP", "0", 0};
}
