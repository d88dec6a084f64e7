#pragma once
#include "LinkState.h"

#include <QByteArray>
#include <functional>

class Platform;

// The serial link: opening the port, writing frames character by character,
// waiting for answers, pauses, and the receive path that assembles answers one
// character at a time and hands valid ones to the dispatcher.
class SerialLink {
public:
    SerialLink(Platform& platform, LinkState& link, WindowState& window);

    bool OpenComPort();
    bool CloseComPort();
    // Opens the port again with the settings it has (Start does this).
    bool ReopenComPort();
    void SendComString(const QByteArray& text);
    bool SendTavoCommand(int address, const QByteArray& code, const QByteArray& data);
    bool SendTavoFrame(const QByteArray& frame);
    void Delay(double seconds);
    void InitTavoLink();
    void ResetTavoRx();
    void Tavo_to_buffer(char ch);

    // The ask command: text + "0000000" cut to 7 characters, as code "EE".
    bool SendEE(int address, const QByteArray& text);
    // A display text to a counter keypad; the code argument is not used.
    bool Send5AFrame(int address, const QByteArray& code, const QByteArray& text);

    // The receive path: reads every waiting character, one at a time.
    void MSComm_OnComm();

    bool portOpen() const;
    // The device path of COM n: the "PORTS" setting "COM<n>", default /dev/ttyS<n-1>.
    QString devicePathOf(int comNumber) const;

    // Runs for each frame that passed the check (the dispatcher).
    std::function<void()> onFrame;

private:
    void appendMonitor(QByteArray& monitor, char ch);

    Platform& platform_;
    LinkState& link_;
    WindowState& window_;
};
