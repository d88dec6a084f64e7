#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// The operations the console uses of its serial port: name and settings, open and
// close, write, read one character at a time, emptying the buffers, DTR and RTS.
// No handshaking, 8 data bits, no parity, one stop bit.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual void setDevicePath(const QString& path) = 0;
    virtual bool setBaudRate(int baud) = 0;
    virtual bool open() = 0;
    // Closes the port after what was written has left it (see drainBoundMs).
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    virtual void clearInput() = 0;
    virtual void clearOutput() = 0;

    // Queues bytes for sending; false when the port refused them.
    virtual bool write(const QByteArray& bytes) = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Reads one received character; -1 when none waits.
    virtual int readChar() = 0;

    // Characters have arrived. Runs from the event loop wherever events are
    // processed (our waits, a dialog's or message box's own loop), so it may run
    // nested inside itself when a handler waits.
    std::function<void()> onReadyRead;
    // The port closed itself on an error (the device vanished).
    std::function<void()> onClosedByError;

    // How long closing waits for written bytes to leave the port: their time on the
    // line at this speed (ten bits a character) and a margin, never more than the
    // cap, so a port that cannot drain (device gone) holds nobody up for long.
    static constexpr int DrainMarginMs = 50;
    static constexpr int DrainCapMs = 500;
    static int drainBoundMs(qint64 pendingBytes, int baud)
    {
        if (pendingBytes <= 0)
            return 0;
        if (baud <= 0)
            return DrainCapMs;
        const qint64 lineMs = (pendingBytes * 10 * 1000 + baud - 1) / baud;
        return int(qMin<qint64>(lineMs + DrainMarginMs, DrainCapMs));
    }

    // One stage of the drain: while something is pending and time is left, waits a
    // step of at most stepMs; a wait that reports failure ends the stage. The time
    // left is read once per pass, so a wait is never zero or negative: time passing
    // between two reads would give one (-1 is "no timeout" to Qt, and a negative
    // sleep turns into centuries once unsigned).
    static void drainWithin(qint64 boundMs, const std::function<qint64()>& elapsedMs,
                            const std::function<bool()>& pending, qint64 stepMs,
                            const std::function<bool(int ms)>& wait)
    {
        const qint64 step = qBound<qint64>(1, stepMs, qint64(DrainCapMs));
        while (pending()) {
            const qint64 left = boundMs - elapsedMs();
            if (left <= 0 || !wait(int(qMin(left, step))))
                return;
        }
    }
};
