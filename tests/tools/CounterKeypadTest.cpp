// The clerk's key list of busim's counter keypad, driven frame by frame as the
// console drives it.
#include "CounterKeypad.h"

#include <gtest/gtest.h>

namespace {

QByteArray press(CounterKeypad& k)
{
    const auto a = k.answer("EE", "000000000");
    return a ? a->code + ' ' + a->data : QByteArray("silent");
}

} // namespace

TEST(CounterKeypad, PressesItsKeysInTurnWithTheTicketItHolds)
{
    QByteArray error;
    auto parsed = CounterKeypad::FromOption("3:02,CA,04,03>5,00", &error);
    ASSERT_TRUE(parsed) << error.constData();
    EXPECT_EQ(parsed->first, 3);
    CounterKeypad& k = parsed->second;

    EXPECT_EQ(press(k), "02 000000000");
    EXPECT_FALSE(k.answer("E5", "000002001")) << "replies get no answer";
    EXPECT_EQ(press(k), "CA 000002001");
    EXPECT_FALSE(k.answer("F3", "000002001"));
    EXPECT_EQ(press(k), "04 000002001");
    k.answer("E3", "000000000");
    EXPECT_EQ(press(k), "03 000500000") << "finished: no ticket left to transfer";
    EXPECT_EQ(press(k), "00 000000000");
    EXPECT_EQ(press(k), "02 000000000") << "starts over";
    k.answer("E5", "000002002");
    EXPECT_EQ(k.number(), "2002");
}

TEST(CounterKeypad, DefaultKeysTransferToItsOwnCounter)
{
    QByteArray error;
    auto parsed = CounterKeypad::FromOption("12", &error);
    ASSERT_TRUE(parsed);
    CounterKeypad& k = parsed->second;
    k.answer("E5", "000002001");
    for (const char* expected : {"02 000000000", "CA 000002001", "04 000002001", "00 000000000", "02 000000000"})
        EXPECT_EQ(press(k), expected);
    k.answer("E5", "000002002");
    EXPECT_EQ(press(k), "03 000C02002");
}

TEST(CounterKeypad, RefusesBadOptions)
{
    for (const char* option : {"0", "16", "255:02", "3:", "3:05", "3:03>", "3:03>300", "3:03x5", "x:02", "3:02,,04"}) {
        QByteArray error;
        EXPECT_FALSE(CounterKeypad::FromOption(option, &error)) << option;
        EXPECT_FALSE(error.isEmpty()) << option;
    }
}
