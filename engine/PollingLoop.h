#pragma once
#include <QByteArray>

#include <array>
#include <functional>

class Platform;
class SerialLink;
struct LinkState;
struct WindowState;

// The six-character status row of service key k: taken count (3, "F"-padded), the
// key digit, waiting count (2, "F"-padded); a longer count keeps its last digits.
QByteArray KeyStatusRow(int key, int doneCount, int waitCount);

// Start, Stop and the polling loop: one status row and one counter poll a turn.
class PollingLoop {
public:
    // Per service key 1..6: tickets still waiting and tickets taken by counters, as
    // the count timer last found them; the status rows carry them to the keypad.
    using KeyCounts = std::array<qint16, 7>;

    PollingLoop(Platform& platform, LinkState& link, WindowState& window, SerialLink& serial,
                const KeyCounts& WaitCount, const KeyCounts& DoneCount);

    // Start: reopens the port and runs the loop until Stop (or a later Start).
    void Command4_Click();
    // Stop: the loop ends at the start of its next turn.
    void cmdStop_Click();
    void RunMain();

    bool Running = false;

    // Stop also stops the start-up timer, cancelling the automatic Start.
    std::function<void()> stopStartupTimer;
    // Runs at the start of each turn, after the pace (the window refreshes here).
    std::function<void()> onTurn;

private:
    Platform& platform_;
    LinkState& link_;
    WindowState& window_;
    SerialLink& serial_;
    const KeyCounts& WaitCount_;
    const KeyCounts& DoneCount_;
    // Only the newest loop runs: a Start inside a running loop replaces it.
    quint64 generation_ = 0;
};
