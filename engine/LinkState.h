#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <array>

// The program-wide state of the bus link, shared by every nested wait: an answer
// or a deadline of an inner exchange also ends the wait it interrupted.
struct LinkState {
    int ComPortIndex = 1; // COM n is index n - 1
    int SpeedIndex = 1;   // 300 baud doubled per step
    bool PortIsOpen = false;

    QByteArray RxBuffer;
    bool RxStarted = false;
    bool FrameValid = false;
    bool AckFlag = false;
    qint64 AckDeadline = 0; // monotonic ms
    int PollAddr = 0;
    int KeyAddr = 0;

    // Missed polls per counter keypad, index 1..15 (0 unused).
    std::array<quint8, 16> NoReplyCount{};
};

// What the main window shows of the link; widgets display it, never hold it.
struct WindowState {
    static constexpr int CounterTicks = 49;

    std::array<bool, CounterTicks + 1> Check1{}; // answer ticks, index 1..49
    std::array<bool, 2> chkMain{};               // ticket keypads 255 and 170
    // The second keypad's tick is hidden in the window layout, and with it the
    // status rows to keypad 170.
    std::array<bool, 2> chkMainVisible{true, false};
    bool cmdSelectComEnabled = false; // "Test &Printer"

    QByteArray Text1; // transmit monitor
    QByteArray Text3; // receive monitor

    // A monitor never grows without bound on a line that sends garbage with no STX.
    static constexpr qsizetype MonitorLimit = 4096;

    // The recall mark that each counter's answer tick keeps in the window layout:
    // "1" for counters 1 to 7, "0" for counter 9, empty for the others. A recall at
    // a counter marked "1" repeats the call sentence. Fixed: nothing changes it.
    static QByteArray RecallMark(int counter)
    {
        if (counter >= 1 && counter <= 7)
            return QByteArrayLiteral("1");
        return counter == 9 ? QByteArrayLiteral("0") : QByteArray();
    }
};
