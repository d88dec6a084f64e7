// busim's ticket side: key presses on the ticket keypads and the bus printers.
#include "TavoFrame.h"
#include "TicketDevices.h"

#include <gtest/gtest.h>

TEST(BusimTicketDevices, APressAnswersOneStatusRowWithTheKeyBits)
{
    TicketDevices devices;
    QByteArray error;
    ASSERT_TRUE(devices.pressOption("1,3", &error));
    ASSERT_TRUE(devices.pressOption("0xAA:9,10", &error));
    const QByteArray statusRow = BuildTavoFrame(255, "EE", "00FF01F00");
    EXPECT_FALSE(devices.takePress(255, BuildTavoFrame(255, "F3", "0000"))) << "only a status row";
    const auto answer = devices.takePress(255, statusRow);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, "0B");
    EXPECT_EQ(answer->data, "050000000");
    EXPECT_FALSE(devices.takePress(255, statusRow)) << "one row per press";
    EXPECT_EQ(devices.takePress(170, BuildTavoFrame(170, "EE", "0"))->data, "000300000");

    for (const char* bad : {"0", "11", "2,", "x:2", "256:1", ""})
        EXPECT_FALSE(devices.pressOption(bad, &error)) << bad;
}

TEST(BusimTicketDevices, PrintersAnswerAndLogEachWholeText)
{
    TicketDevices devices;
    EXPECT_TRUE(devices.printerAnswer(254));
    EXPECT_TRUE(devices.printerAnswer(253));
    EXPECT_FALSE(devices.printerAnswer(252));

    const QByteArray text = "HELLO, PRINTER!\r\n\x1d\x56\x42\x05";
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < text.size(); at += 8) {
        const QByteArray piece = text.mid(at, 8);
        lines += devices.received(253, BuildTavoFrame(253, "F2", QByteArray::number(piece.size()) + piece.leftJustified(8, ' ')));
    }
    EXPECT_EQ(lines, QList<QByteArray>{"PRINT 253 HELLO, PRINTER!\\x0D\\x0A\\x1DVB\\x05"});

    EXPECT_TRUE(devices.received(254, BuildTavoFrame(254, "F5", "2005")).isEmpty());
    EXPECT_TRUE(devices.received(254, BuildTavoFrame(254, "F0", "140526")).isEmpty());
    EXPECT_EQ(devices.received(254, BuildTavoFrame(254, "F1", "090507")),
              QList<QByteArray>{"PRINT 254 ROM 2005 140526 090507"});
    EXPECT_TRUE(devices.received(12, BuildTavoFrame(12, "F2", "8abcdefgh")).isEmpty());
}
