// The handlers as the console wires them: answers through the dispatcher, the
// service lists from the settings stores, the window's counts from the count timer.
#include "Console.h"
#include "SimBus.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counter 3 serves key 2, whose list holds the given tickets.
void counterThreeServesKeyTwo(Console& console, const QList<QByteArray>& waiting)
{
    console.day.InitDefault();
    console.stores.groups().cboTables(1).setEditText("3");
    console.stores.groups().cboTables(1).add();
    for (const QByteArray& number : waiting)
        console.day.lists.AddTicketToKey(2, number);
}

} // namespace

TEST(AnswerConsole, CountsFollowTheHandlersAtTheNextCountTick)
{
    SimPlatform sim;
    QTemporaryDir data;
    Console console(sim, data.path());
    SimBus bus(sim);
    counterThreeServesKeyTwo(console, {"2001", "2002"});
    console.stores.floors().setTxtStair(3, "1");
    ASSERT_TRUE(console.serial.OpenComPort());

    auto answer = [&](const QByteArray& code, const QByteArray& data) {
        console.link.PollAddr = 3;
        sim.simSerial().deliver(BuildTavoFrame(3, code, data));
    };
    // "Version 2.0" on and every language: each call is shown and announced.
    console.sound.settings().chkVersion = 1;
    console.sound.settings().chkLanguage = {1, 1, 1};
    const qint16 writeBefore = console.soundMain.SoundQueueWrite;
    answer("02", "000000000");
    // Chime and sentence in three languages went into the announcement ring.
    EXPECT_GT(console.soundMain.SoundQueueWrite - writeBefore, 6);
    answer("04", "000002001");
    answer("02", "000000000");
    sim.advance(2000);

    EXPECT_EQ(console.day.WaitCount[2], 0);
    EXPECT_EQ(console.day.DoneCount[2], 2);
    EXPECT_EQ(console.day.ClosedCount[3], 1);
    EXPECT_EQ(console.day.ClosedTotal, 1);
    ASSERT_EQ(bus.sentTo(252).size(), 2);
    EXPECT_EQ(bus.sentTo(252)[0].frame, BuildTavoFrame(252, "F5", "1F32001"));
    EXPECT_EQ(bus.sentTo(252)[1].frame, BuildTavoFrame(252, "F5", "1F32002"));
}

// The exit comes inside the wait of the "E5" that calls a ticket just pulled into
// the counter's list: the ticket is saved waiting at that counter, and after the
// restart the counter's next "02" calls it.
TEST(AnswerConsole, ATicketPulledJustBeforeTheExitIsCalledAfterTheRestart)
{
    QTemporaryDir data;
    const QByteArray e5 = BuildTavoFrame(3, "E5", "2001");
    {
        SimPlatform sim;
        Console console(sim, data.path());
        SimBus bus(sim);
        counterThreeServesKeyTwo(console, {"2001"});
        ASSERT_TRUE(console.serial.OpenComPort());
        const auto busListens = sim.simSerial().onByteWritten;
        sim.simSerial().onByteWritten = [&](char ch) {
            busListens(ch);
            if (ch == Tavo::ETX && bus.sent.last().frame == e5)
                sim.scheduleIn(0, [&] { console.Form_QueryUnload(); });
        };
        console.link.PollAddr = 3;
        sim.simSerial().deliver(BuildTavoFrame(3, "02", "000000000"));
        ASSERT_TRUE(sim.hasEnded());
        ASSERT_EQ(bus.sentTo(3).size(), 1);
    }
    SimPlatform sim;
    Console console(sim, data.path());
    SimBus bus(sim);
    console.day.InitDefault();
    console.day.LoadNum();
    const int slot = console.day.lists.FirstWaitingAtCounter(3);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(console.day.lists.TableNums[3].num(slot), "2001");
    ASSERT_TRUE(console.serial.OpenComPort());
    console.link.PollAddr = 3;
    sim.simSerial().deliver(BuildTavoFrame(3, "02", "000000000"));
    ASSERT_FALSE(bus.sentTo(3).isEmpty());
    EXPECT_EQ(bus.sentTo(3).first().frame, e5);
    EXPECT_EQ(console.day.lists.TableNums[3].status(slot), NumList::Called);
}
