#include "PrintQueue.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A bus that records the printer commands and can run a "handler" inside the
// wait of a chosen command, as the real waits do.
class RecordingBus : public BusPrinterLink {
public:
    struct Sent {
        int address;
        QByteArray code, data;
    };
    int KeyAddr() const override { return keyAddr; }
    bool SendTavoCommand(int address, const QByteArray& code, const QByteArray& data) override
    {
        sent.push_back({address, code, data});
        if (insideWait.count(int(sent.size())))
            insideWait[int(sent.size())]();
        return false;
    }
    void Delay(double seconds) override { pauses.push_back(seconds); }

    int keyAddr = 255;
    std::vector<Sent> sent;
    std::vector<double> pauses;
    std::map<int, std::function<void()>> insideWait; // by 1-based command count
};

// The texts each printer received, put together from its pieces.
QByteArray collected(const RecordingBus& bus, int printer)
{
    QByteArray out;
    for (const auto& s : bus.sent) {
        if (s.address == printer && s.code == "F2")
            out += s.data.mid(1, s.data.at(0) - '0');
    }
    return out;
}

QByteArray text(int length, char fill)
{
    QByteArray t;
    for (int i = 0; i < length; ++i)
        t += char(fill + i % 7);
    return t;
}

} // namespace

TEST(PrintQueue, PiecesOfEightWithTheirCountAndAPauseEach)
{
    RecordingBus bus;
    PrintQueue queue(bus);
    EXPECT_TRUE(queue.printText(254, text(25, 'a')));
    ASSERT_EQ(bus.sent.size(), 4u);
    EXPECT_EQ(bus.sent[0].data, "8abcdefga");
    EXPECT_EQ(bus.sent[3].data, "1" + text(25, 'a').right(1) + "       ") << "the rest padded with blanks";
    EXPECT_EQ(bus.pauses, std::vector<double>(4, 0.02));
    EXPECT_EQ(collected(bus, 254), text(25, 'a'));
    EXPECT_FALSE(queue.printText(252, text(30, 'a'))) << "only the bus printers take texts";
}

TEST(PrintQueue, TextsStartedInsideAnotherTextWaitTheirTurn)
{
    RecordingBus bus;
    PrintQueue queue(bus);
    const QByteArray first = text(80, 'a'), second = text(33, 'A'), other = text(24, '0');
    // A handler inside the third piece's wait hands over two more texts.
    bus.insideWait[3] = [&] {
        EXPECT_TRUE(queue.printText(254, second));
        EXPECT_TRUE(queue.isBusy(254));
        queue.printText(253, other); // another printer goes out at once
    };
    queue.printText(254, first);
    EXPECT_EQ(collected(bus, 254), first + second) << "whole and in order, never mixed";
    EXPECT_EQ(collected(bus, 253), other);
    EXPECT_FALSE(queue.isBusy(254));
}

TEST(PrintQueue, LongTextsGoOutWhole)
{
    RecordingBus bus;
    PrintQueue queue(bus);
    const QByteArray report = text(40000, 'a'); // past the old 16-bit count
    queue.printText(253, report);
    EXPECT_EQ(bus.sent.size(), 5000u);
    EXPECT_EQ(collected(bus, 253), report);
}
