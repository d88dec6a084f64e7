#include "SerialLink.h"

#include "Clock.h"
#include "EventPump.h"
#include "Platform.h"
#include "SerialPort.h"
#include "SettingsStore.h"
#include "TavoFrame.h"

#include <cmath>

SerialLink::SerialLink(Platform& platform, LinkState& link, WindowState& window)
    : platform_(platform), link_(link), window_(window)
{
    platform_.serialPort().onReadyRead = [this] { MSComm_OnComm(); };
}

QString SerialLink::devicePathOf(int comNumber) const
{
    return platform_.settings().value(QStringLiteral("PORTS"), QStringLiteral("COM%1").arg(comNumber),
                                      QStringLiteral("/dev/ttyS%1").arg(comNumber - 1));
}

bool SerialLink::portOpen() const
{
    return platform_.serialPort().isOpen();
}

bool SerialLink::OpenComPort()
{
    SerialPort& port = platform_.serialPort();
    // 300 x 2^index baud; an index outside the eight speeds is a refused setting,
    // which keeps the previous one.
    if (link_.SpeedIndex >= 0 && link_.SpeedIndex <= 7)
        port.setBaudRate(300 << link_.SpeedIndex);
    if (port.isOpen())
        port.close();
    port.setDevicePath(devicePathOf(link_.ComPortIndex + 1));
    port.clearInput();
    port.clearOutput();
    return ReopenComPort();
}

bool SerialLink::ReopenComPort()
{
    SerialPort& port = platform_.serialPort();
    if (port.isOpen())
        port.close();
    if (!port.open()) {
        link_.PortIsOpen = false;
        return false;
    }
    // DTR and RTS fail on a pseudo-terminal: a skipped step.
    port.setDtr(true);
    port.setRts(true);
    link_.PortIsOpen = true;
    return true;
}

bool SerialLink::CloseComPort()
{
    SerialPort& port = platform_.serialPort();
    if (!port.isOpen())
        return false;
    port.close();
    link_.PortIsOpen = false;
    return true;
}

void SerialLink::appendMonitor(QByteArray& monitor, char ch)
{
    if (monitor.size() >= WindowState::MonitorLimit)
        monitor.remove(0, monitor.size() - WindowState::MonitorLimit + 1);
    monitor += ch;
}

void SerialLink::SendComString(const QByteArray& text)
{
    if (!portOpen() || text.isEmpty())
        return;
    platform_.serialPort().write(text);
    if (text.at(0) == Tavo::STX)
        window_.Text1.clear();
    for (char ch : text)
        appendMonitor(window_.Text1, ch);
}

bool SerialLink::SendTavoCommand(int address, const QByteArray& code, const QByteArray& data)
{
    if (!portOpen())
        return false;
    link_.RxBuffer.clear();
    return SendTavoFrame(BuildTavoFrame(address, code, data));
}

bool SerialLink::SendTavoFrame(const QByteArray& frame)
{
    link_.AckFlag = false;
    for (char ch : frame) {
        if (link_.RxStarted) {
            // An answer is coming in: let it finish before talking over it.
            Delay(0.2);
            link_.RxStarted = false;
        }
        // A port that closed (or vanished) ends the send and its wait.
        if (!portOpen())
            return false;
        SendComString(QByteArray(1, ch));
    }
    link_.AckDeadline = platform_.clock().monotonicMs() + 250;
    platform_.pump().waitUntil([this] { return link_.AckDeadline; }, [this] { return link_.AckFlag; });
    return link_.AckFlag;
}

void SerialLink::Delay(double seconds)
{
    if (!(seconds > 0))
        return;
    const qint64 end = platform_.clock().monotonicMs() + qint64(std::llround(seconds * 1000.0));
    platform_.pump().waitUntil([end] { return end; }, [] { return false; });
}

void SerialLink::InitTavoLink()
{
    link_.RxStarted = false;
    link_.FrameValid = false;
}

void SerialLink::ResetTavoRx()
{
    link_.RxStarted = false;
    link_.FrameValid = false;
    link_.RxBuffer.clear();
}

void SerialLink::Tavo_to_buffer(char ch)
{
    link_.RxBuffer += ch;
}

bool SerialLink::SendEE(int address, const QByteArray& text)
{
    return SendTavoCommand(address, "EE", (text + "0000000").left(7));
}

bool SerialLink::Send5AFrame(int address, const QByteArray&, const QByteArray& text)
{
    if (!portOpen())
        return false;
    link_.RxBuffer.clear();
    return SendTavoFrame(DisplayTextFrame(address, text));
}

void SerialLink::MSComm_OnComm()
{
    SerialPort& port = platform_.serialPort();
    while (port.bytesAvailable() > 0) {
        const int c = port.readChar();
        if (c < 0)
            break;
        const char ch = char(c);
        appendMonitor(window_.Text3, ch);
        if (window_.Text3.size() > Tavo::FrameLength)
            ResetTavoRx();
        if (ch == Tavo::STX) {
            ResetTavoRx();
            link_.RxStarted = true;
            window_.Text3 = QByteArray(1, ch);
            Tavo_to_buffer(ch);
        } else if (ch == Tavo::ETX) {
            link_.RxStarted = false;
            if (CheckTavoFrame(link_.RxBuffer, link_.PollAddr)) {
                link_.FrameValid = true;
                Tavo_to_buffer(ch);
                if (onFrame)
                    onFrame();
            } else {
                ResetTavoRx();
            }
        } else {
            Tavo_to_buffer(ch);
            if (link_.RxBuffer.size() > Tavo::FrameLength)
                ResetTavoRx();
        }
    }
}
