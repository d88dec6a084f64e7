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
    answer("02", "000000000");
    answer("04", "000002001");
    answer("02", "000000000"); // the second call reaches the board
    sim.advance(2000);

    EXPECT_EQ(console.day.WaitCount[2], 0);
    EXPECT_EQ(console.day.DoneCount[2], 2);
    EXPECT_EQ(console.day.ClosedCount[3], 1);
    EXPECT_EQ(console.day.ClosedTotal, 1);
    EXPECT_EQ(bus.sentTo(252).value(0).frame, BuildTavoFrame(252, "F5", "1F32002"));
}
