#include "PollingLoop.h"

#include "Clock.h"
#include "EventPump.h"
#include "LinkState.h"
#include "MessageBoxes.h"
#include "Platform.h"
#include "SerialLink.h"

namespace {
QByteArray lastChars(const QByteArray& s, qsizetype n)
{
    return s.size() <= n ? s : s.right(n);
}
} // namespace

QByteArray KeyStatusRow(int key, int doneCount, int waitCount)
{
    return lastChars("FFF" + QByteArray::number(doneCount), 3) + QByteArray::number(key)
           + lastChars("FF" + QByteArray::number(waitCount), 2);
}

PollingLoop::PollingLoop(Platform& platform, LinkState& link, WindowState& window, SerialLink& serial,
                         const KeyCounts& WaitCount, const KeyCounts& DoneCount)
    : platform_(platform), link_(link), window_(window), serial_(serial), WaitCount_(WaitCount),
      DoneCount_(DoneCount)
{
}

void PollingLoop::Command4_Click()
{
    Running = true;
    if (!serial_.ReopenComPort()) {
        platform_.messageBoxes().show(QStringLiteral("ComPort can not open! Please select comport and press Start"),
                                      QStringLiteral("ostrel"), MessageBoxes::Icon::Information,
                                      MessageBoxes::Kind::DeviceFailure);
        return;
    }
    window_.cmdSelectComEnabled = false;
    RunMain();
}

void PollingLoop::cmdStop_Click()
{
    if (stopStartupTimer)
        stopStartupTimer();
    Running = false;
    window_.cmdSelectComEnabled = true;
}

void PollingLoop::RunMain()
{
    const quint64 generation = ++generation_;
    // A loop that a later Start replaced (it ran nested in one of our waits) sends
    // nothing more once control returns to it.
    const auto replaced = [&] { return generation != generation_ || platform_.hasEnded(); };
    int k = 1;
    link_.PollAddr = 1;
    for (;;) {
        if (!Running || replaced())
            return;

        // The pace shares the answer deadline: a handler that sends during it
        // stretches it to that send's deadline.
        link_.AckDeadline = platform_.clock().monotonicMs() + 100;
        platform_.pump().waitUntil([this] { return link_.AckDeadline; }, [] { return false; });
        if (replaced())
            return;

        window_.Text1.clear();
        window_.Text3.clear();
        if (onTurn)
            onTurn();

        if (link_.PollAddr > 15)
            link_.PollAddr = 1;
        const int c = link_.PollAddr;
        const QByteArray row = KeyStatusRow(k, DoneCount_[k], WaitCount_[k]);

        link_.PollAddr = 255;
        window_.chkMain[0] = false;
        serial_.SendEE(255, row);
        if (replaced())
            return;

        link_.PollAddr = 170;
        window_.chkMain[1] = false;
        if (window_.chkMainVisible[1])
            serial_.SendEE(170, row);
        if (replaced())
            return;

        k = k % 6 + 1;

        link_.PollAddr = c;
        // A manual poll of another address can leave PollAddr outside the counters:
        // then this turn polls none.
        if (c >= 1 && c <= 15) {
            window_.Check1[c] = false;
            if (++link_.NoReplyCount[c] > 2)
                link_.NoReplyCount[c] = 2;
            else
                serial_.SendEE(c, "0000");
        }
        link_.PollAddr = (link_.PollAddr + 1) & 0xFF;
    }
}
