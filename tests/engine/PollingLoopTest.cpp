#include "Console.h"
#include "SimBus.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 AutoStartMs = 5000;

struct LoopFixture : ::testing::Test {
    SimPlatform sim;
    QTemporaryDir data;
    Console console{sim, data.path()};
    SimBus bus{sim};

    // Runs the program's entry with a Stop scheduled at a virtual instant.
    void runUntilStop(qint64 stopAtMs)
    {
        sim.schedule(stopAtMs, [this] { console.stopClicked(); });
        console.Main();
    }
    static int addressOf(const SimBus::Sent& s) { return FrameHexByte(s.frame, 1); }
    // The counters polled, in order.
    QVector<int> polled() const
    {
        QVector<int> out;
        for (const auto& s : bus.sent) {
            const int a = addressOf(s);
            if (a >= 1 && a <= 15)
                out.append(a);
        }
        return out;
    }
    QVector<qint64> pollTimes(int counter) const
    {
        QVector<qint64> out;
        for (const auto& s : bus.sentTo(counter))
            out.append(s.atMs);
        return out;
    }
};

} // namespace

TEST(KeyStatusRow, PaddingAndLongCounts)
{
    EXPECT_EQ(KeyStatusRow(2, 5, 3), "FF52F3");
    EXPECT_EQ(KeyStatusRow(6, 1234, 120), "234620");
    EXPECT_EQ(KeyStatusRow(1, 0, 0), "FF01F0");
}

TEST_F(LoopFixture, TurnOrderAndExactTimingWithEverythingSilent)
{
    // Key 2: five tickets taken by counters, three waiting, issued after the load
    // step; the count timer brings them to the status rows.
    sim.schedule(100, [this] {
        for (int i = 1; i <= 8; ++i) {
            console.day.lists.AddTicketToKey(2, "200" + QByteArray::number(i));
            if (i <= 5)
                console.day.lists.KeyNums[2].setStatus(i, NumList::Closed);
        }
    });
    runUntilStop(AutoStartMs + 7 * 600 - 1);

    ASSERT_GE(bus.sent.size(), 14);
    // Turn 1: key 1's row to 255 after the pace, then the poll of counter 1.
    EXPECT_EQ(bus.sent[0].frame, BuildTavoFrame(255, "EE", "00FF01F00"));
    EXPECT_EQ(bus.sent[0].atMs, AutoStartMs + 100);
    EXPECT_EQ(bus.sent[1].frame, BuildTavoFrame(1, "EE", "000000000"));
    EXPECT_EQ(bus.sent[1].atMs, AutoStartMs + 350);
    // Turn 2 carries key 2's counts: exactly the documented frame.
    EXPECT_EQ(bus.sent[2].frame, QByteArray("\x02" "FFEE00FF52F30EE\x03"));
    EXPECT_EQ(bus.sent[2].atMs, AutoStartMs + 700) << "a silent turn takes 0.6 s";
    // Turn 7: key 1 again, counter 7.
    EXPECT_EQ(bus.sent[12].frame, BuildTavoFrame(255, "EE", "00FF01F00"));
    EXPECT_EQ(bus.sent[13].frame, BuildTavoFrame(7, "EE", "000000000"));
    EXPECT_TRUE(sim.simBoxes().shown.isEmpty());
    EXPECT_TRUE(console.window.cmdSelectComEnabled) << "Stop enables Test Printer";
}

TEST_F(LoopFixture, SilentCounterSkippedFromThirdTurnUntilTheFiftySecondTick)
{
    runUntilStop(60000);
    const QVector<qint64> times = pollTimes(4);
    ASSERT_GE(times.size(), 3);
    // Polled on its first two turns (turns 4 and 19), then skipped until the tick.
    EXPECT_EQ(times[0], AutoStartMs + 3 * 600 + 350);
    EXPECT_EQ(times[1], AutoStartMs + 18 * 600 + 350);
    EXPECT_GT(times[2], 50000);
    // Once every counter is skipped, a turn is the pace and the status row: 0.35 s.
    const auto rows = bus.sentTo(255);
    int i = 31; // turn 31 onwards polls nobody
    EXPECT_EQ(rows[i + 1].atMs - rows[i].atMs, 350);
}

TEST_F(LoopFixture, AnsweringCounterIsNeverSkippedAndShortensItsTurn)
{
    bus.answer(4, "XX");
    runUntilStop(AutoStartMs + 15 * 600 * 4);
    const QVector<qint64> times = pollTimes(4);
    EXPECT_GE(times.size(), 4);
    EXPECT_EQ(console.link.NoReplyCount[4], 0);
    EXPECT_EQ(console.link.NoReplyCount[5], 2);
    // Its turn: pace 0.1 + silent keypad 0.25 + immediate answer.
    const auto rows = bus.sentTo(255);
    EXPECT_EQ(rows[4].atMs - rows[3].atMs, 350);
}

TEST_F(LoopFixture, StopDuringAPollLetsThatWaitEndAndSendsNothingMore)
{
    // The poll of counter 1 goes out at 5350 and waits until 5600.
    runUntilStop(AutoStartMs + 400);
    ASSERT_EQ(bus.sent.size(), 2);
    EXPECT_EQ(sim.nowMs(), AutoStartMs + 600) << "the wait ran out; the next turn ended the loop";
    sim.advance(10000);
    EXPECT_EQ(bus.sent.size(), 2);
}

TEST_F(LoopFixture, StartWhileRunningRestartsOneLoopAtKeyOneAndCounterOne)
{
    sim.schedule(AutoStartMs + 3 * 600 + 50, [this] { console.startClicked(); });
    // Stop while the restarted loop's second poll waits.
    runUntilStop(AutoStartMs + 3 * 600 + 50 + 2 * 600 - 100);
    // Turns 1-3 of the first loop, then the restarted loop's turns 1-2.
    EXPECT_EQ(polled(), (QVector<int>{1, 2, 3, 1, 2}));
    const qint64 stoppedAt = sim.nowMs();
    sim.advance(5000);
    EXPECT_EQ(polled().size(), 5) << "a single Stop ends it; the replaced loop sends nothing more";
    EXPECT_LE(bus.sent.last().atMs, stoppedAt);
}

TEST_F(LoopFixture, ManualStartOrStopBeforeTheStartupTimerCancelsTheAutomaticStart)
{
    sim.schedule(1000, [this] { console.startClicked(); });
    sim.schedule(2500, [this] { console.stopClicked(); });
    console.Main();
    const int sentByManualLoop = bus.sent.size();
    EXPECT_GT(sentByManualLoop, 0);
    sim.advance(20000);
    EXPECT_EQ(bus.sent.size(), sentByManualLoop) << "no second, automatic loop after Stop";

    SimPlatform sim2;
    Console console2(sim2, data.path());
    SimBus bus2(sim2);
    sim2.schedule(1000, [&] { console2.stopClicked(); });
    console2.Main();
    sim2.advance(20000);
    EXPECT_TRUE(bus2.sent.isEmpty());
}

TEST_F(LoopFixture, StartWithoutAPortShowsTheMessageAndRunsNoLoop)
{
    sim.simSerial().openable = false;
    console.Main();
    EXPECT_EQ(sim.simBoxes().shown,
              QStringList{"ostrel|ComPort can not open! Please select comport and press Start"});
    EXPECT_EQ(sim.simBoxes().kinds, QList<MessageBoxes::Kind>{MessageBoxes::Kind::DeviceFailure}) << "also said on stderr";
    EXPECT_TRUE(bus.sent.isEmpty());
    EXPECT_TRUE(console.loop.Running);
    EXPECT_FALSE(console.window.cmdSelectComEnabled);
    console.stopClicked();
    EXPECT_TRUE(console.window.cmdSelectComEnabled);
}

TEST_F(LoopFixture, VanishedPortKeepsThePaceAndStartOpensItAgain)
{
    sim.schedule(AutoStartMs + 1000, [this] { sim.simSerial().vanish(); });
    runUntilStop(AutoStartMs + 3000);
    const int sentBefore = bus.sent.size();
    EXPECT_FALSE(sim.simSerial().isOpen());
    // Turns with a closed port take only the pace: 2 s hold 20 of them.
    sim.schedule(sim.nowMs() + 2000, [this] { console.stopClicked(); });
    console.startClicked();
    EXPECT_TRUE(sim.simSerial().isOpen());
    EXPECT_GT(bus.sent.size(), sentBefore);
}

TEST_F(LoopFixture, ModalBoxHoldsTheLoopWhileTimersRun)
{
    // A message box open for a minute inside the loop: no frames meanwhile.
    int acks = 0;
    sim.schedule(AutoStartMs + 1000, [this] {
        sim.simBoxes().whileOpen = [this] { sim.advance(60000); };
        sim.messageBoxes().show("x", "t", MessageBoxes::Icon::None);
        sim.simBoxes().whileOpen = nullptr;
    });
    console.tmrReset->onTimeout = [&] { ++acks; };
    runUntilStop(AutoStartMs + 63000);
    qint64 longestGap = 0;
    for (int i = 1; i < bus.sent.size(); ++i)
        longestGap = std::max(longestGap, bus.sent[i].atMs - bus.sent[i - 1].atMs);
    EXPECT_GE(longestGap, 60000);
    EXPECT_GE(acks, 1) << "timers keep running under the box";
}
