// The handlers as the console wires them: answers through the dispatcher, the
// service lists from the settings stores, the window's counts from the count timer.
#include "Console.h"
#include "SimBus.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AnswerConsole, CountsFollowTheHandlersAtTheNextCountTick)
{
    SimPlatform sim;
    QTemporaryDir data;
    Console console(sim, data.path());
    SimBus bus(sim);
    console.day.InitDefault();
    console.stores.groups().cboTables(1).setEditText("3");
    console.stores.groups().cboTables(1).add();
    console.stores.floors().setTxtStair(3, "1");
    console.day.lists.AddTicketToKey(2, "2001");
    console.day.lists.AddTicketToKey(2, "2002");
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
