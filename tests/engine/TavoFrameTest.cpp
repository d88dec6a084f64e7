#include "TavoFrame.h"

#include <gtest/gtest.h>

namespace {
QByteArray framed(const char* body) { return QByteArray(1, Tavo::STX) + body + QByteArray(1, Tavo::ETX); }
QByteArray withoutEtx(const QByteArray& f) { return f.left(f.size() - 1); }
}

TEST(TavoFrame, WorkedFrames)
{
    struct Case { int addr; const char* code; const char* data; const char* body; };
    const Case cases[] = {
        {3, "EE", "0000000", "03EE00000000063"},   // poll of counter 3
        {255, "EE", "FF52F30", "FFEE00FF52F30EE"}, // status row of key 2
        // Key 1, none taken, 10 waiting: a checksum below 0x10 keeps its leading zero.
        {255, "EE", "FF01100", "FFEE00FF011000C"},
        {3, "EE", "123456789012", "03EE45678901239"}, // longer data keeps its last 9
        {3, "EE", "", "03EE00000000063"},
    };
    for (const auto& c : cases) {
        const QByteArray f = BuildTavoFrame(c.addr, c.code, c.data);
        EXPECT_EQ(f, framed(c.body)) << c.body;
        EXPECT_EQ(f.size(), 17);
        EXPECT_TRUE(CheckTavoFrame(withoutEtx(f), c.addr)) << c.body;
    }
}

TEST(TavoFrame, SumWithLowByteZeroGivesChecksum00AndPasses)
{
    // "01XX" sums to 273 and the digits of 999999900 to 432 + 63: 768 = 3 * 256.
    const QByteArray f = BuildTavoFrame(1, "XX", "999999900");
    EXPECT_EQ(f.mid(14, 2), "00");
    EXPECT_TRUE(CheckTavoFrame(withoutEtx(f), 1));
}

TEST(TavoFrame, CheckRejectsWrongAddressBadHexAndShortText)
{
    const QByteArray from5 = withoutEtx(BuildTavoFrame(5, "XX", "0"));
    EXPECT_TRUE(CheckTavoFrame(from5, 5));
    EXPECT_FALSE(CheckTavoFrame(from5, 6));
    // A device that writes lower-case hex: "abXX000000000" sums to 0x123, checksum 0xdd.
    EXPECT_TRUE(CheckTavoFrame(QByteArray(1, Tavo::STX) + "abXX000000000dd", 0xAB)) << "lower-case hex passes";
    EXPECT_FALSE(CheckTavoFrame(QByteArray(), 1));
    EXPECT_FALSE(CheckTavoFrame(QByteArray(1, Tavo::STX) + "0", 0));
    QByteArray badHex = from5;
    badHex[1] = 'G';
    EXPECT_FALSE(CheckTavoFrame(badHex, 5));
    QByteArray wrongSum = from5;
    wrongSum[7] = '1';
    EXPECT_FALSE(CheckTavoFrame(wrongSum, 5));
}

TEST(TavoFrame, DisplayText)
{
    EXPECT_EQ(DisplayTextFrame(3, "2005"), framed("5A032005"));
    EXPECT_EQ(DisplayTextFrame(255, "1"), framed("5AFF1"));
}
