#pragma once
#include "BusScript.h"
#include "CounterKeypad.h"
#include "FrameSplitter.h"
#include "TicketDevices.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdio>

class QSocketNotifier;

// The simulated devices on one serial line: reads frames from the console,
// answers them as scripted, takes commands on stdin and logs the traffic.
class BusSim : public QObject {
public:
    // log: where RX/TX lines go (stdout or an opened file); it stays the caller's.
    BusSim(const BusScript& script, FILE* log, QObject* parent = nullptr);
    ~BusSim() override;

    // Creates a pseudo-terminal; devicePath() is then its slave side for the console.
    bool openPty(QByteArray* error);
    // Serves an existing tty (e.g. one end of a socat pair).
    bool openDevice(const QByteArray& path, QByteArray* error);
    QByteArray devicePath() const { return m_devicePath; }

    // Starts serving the line and reading commands from stdin.
    void start();
    // Device address answers as a counter keypad pressing its keys in turn.
    void addKeypad(int address, const CounterKeypad& keypad) { m_keypads.insert_or_assign(address, keypad); }

    // The bus printers and the ticket keypads' key presses.
    TicketDevices& tickets() { return m_tickets; }

private:
    void readLine();
    void lineGone();
    void flushQuietRun();
    void handleRun(const QByteArray& run);
    void sendToLine(const QByteArray& bytes);
    void writePending();
    void readCommands();
    QByteArray runCommand(const QByteArray& line);
    void logLine(const QByteArray& text);

    BusScript m_script;
    std::map<int, CounterKeypad> m_keypads;
    TicketDevices m_tickets;
    FILE* m_log;
    QElapsedTimer m_clock;
    QByteArray m_devicePath;
    int m_fd = -1;
    int m_holdFd = -1; // our own open slave: keeps the pty's settings and avoids hang-ups
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QSocketNotifier* m_stdinNotifier = nullptr;
    QTimer m_quietTimer;
    QTimer m_retryTimer;
    FrameSplitter m_splitter;
    QByteArray m_outgoing;
    QByteArray m_stdinBuffer;
};

// Removes a symlink at path only if it still points at target.
void RemoveOwnLink(const QByteArray& path, const QByteArray& target);
// Makes path a symlink to target, replacing an existing symlink (never another kind of file).
bool MakeLink(const QByteArray& path, const QByteArray& target, QByteArray* error);
