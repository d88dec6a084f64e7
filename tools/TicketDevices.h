#pragma once
#include "BusScript.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <map>
#include <optional>

// The ticket side of the bus: the bus printers 254 and 253, which answer every
// frame and log each text they received once its cut command arrives (and each
// stored-layout ticket once its time arrives), and key presses on the ticket
// keypads, each answering one status row with "0B" and the pressed keys' bits.
class TicketDevices {
public:
    // Queues a press of keys 1..10 on keypad address for its next status row.
    void press(int keypad, const QList<int>& keys);
    // "[ADDR:]KEY[,KEY...]" (default keypad 255); false and *error when it does not read.
    bool pressOption(const QByteArray& text, QByteArray* error);

    // A valid frame to address arrived: the log lines it completes.
    QList<QByteArray> received(int address, const QByteArray& frame);
    // A queued press, when the frame is a status row to a keypad that has one.
    std::optional<ScriptedAnswer> takePress(int address, const QByteArray& frame);
    // The printers' own answer to any frame addressed to them.
    std::optional<ScriptedAnswer> printerAnswer(int address) const;

    // The "0B" data of a press: key bits of keys 1-8, then of keys 9 and 10.
    static QByteArray keyBits(const QList<int>& keys);

private:
    struct Printer {
        QByteArray text;
        QByteArray number, date;
    };
    std::map<int, std::deque<QByteArray>> presses_;
    std::map<int, Printer> printers_;
};
