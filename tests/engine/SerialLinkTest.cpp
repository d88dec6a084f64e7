#include "Console.h"
#include "SimBus.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray frame(int address, const char* code, const char* data = "000000000")
{
    return BuildTavoFrame(address, code, data);
}

// STX, body, a checksum that makes the body's sum 0 modulo 256, ETX: a frame of
// any length that passes the checksum.
QByteArray checksummed(const QByteArray& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum += uchar(c);
    return QByteArray(1, Tavo::STX) + body + QByteArray::number(256 - sum % 256 + 256, 16).toUpper().right(2)
           + QByteArray(1, Tavo::ETX);
}

// A console on a simulated platform with its port open.
struct LinkFixture : ::testing::Test {
    SimPlatform sim;
    QTemporaryDir data;
    Console console{sim, data.path()};
    SimBus bus{sim};
    QVector<QByteArray> handled; // frames seen by the "02" handler

    void SetUp() override
    {
        ASSERT_TRUE(console.serial.OpenComPort());
        console.dispatcher.setHandler("02", [this] { handled.append(console.link.RxBuffer); });
    }
    void receive(const QByteArray& bytes) { sim.simSerial().deliver(bytes); }
};

} // namespace

TEST_F(LinkFixture, ReceivePathAssemblesAndChecksFramesCharacterByCharacter)
{
    const QByteArray next3 = frame(3, "02", "000001234");
    struct Case {
        const char* name;
        QVector<QByteArray> reads;
        int dispatched;
    };
    const Case cases[] = {
        {"whole frame", {next3}, 1},
        {"split over three reads", {next3.left(4), next3.mid(4, 9), next3.mid(13)}, 1},
        {"two frames in one read", {next3 + next3}, 2},
        {"garbage before the STX is dropped", {"zz\x01garbage" + next3}, 1},
        {"wrong checksum", {next3.left(14) + "00" + QByteArray(1, Tavo::ETX)}, 0},
        {"another address than PollAddr", {frame(4, "02")}, 0},
        // 17 characters after the STX, checksum and address valid: only the length
        // rule can refuse it.
        {"18 characters without an ETX drop the buffer", {checksummed("0302" "00000001234")}, 0},
        {"tail of a frame without its STX", {next3.mid(1)}, 0},
    };
    for (const Case& c : cases) {
        handled.clear();
        console.serial.ResetTavoRx();
        console.link.PollAddr = 3;
        console.link.AckFlag = false;
        for (const QByteArray& r : c.reads)
            receive(r);
        EXPECT_EQ(handled.size(), c.dispatched) << c.name;
        // A refused frame does not even end an answer wait.
        EXPECT_EQ(console.link.AckFlag, c.dispatched > 0) << c.name;
        for (const QByteArray& h : handled)
            EXPECT_EQ(h, next3) << c.name;
    }
}

TEST_F(LinkFixture, TheMonitorsLengthDropsTheBufferBeforeTheCharacterIsHandled)
{
    // The rule: a receive monitor of more than 17 characters drops the buffer, and
    // the character that made it so is then handled as any other.
    console.link.PollAddr = 3;
    const QByteArray longFrame = checksummed("0302" "00000001234");
    receive(longFrame.left(17));
    EXPECT_EQ(console.link.RxBuffer, longFrame.left(17));
    receive(longFrame.mid(17, 1));
    EXPECT_EQ(console.link.RxBuffer, longFrame.mid(17, 1));
    EXPECT_FALSE(console.link.RxStarted);
    receive(longFrame.mid(18));
    EXPECT_TRUE(handled.isEmpty());
}

TEST_F(LinkFixture, CounterKeypadsAndTicketKeypadsTickTheirOwnBoxes)
{
    struct Case {
        int address;
        bool clearsMissCount; // counter keypads 1..15
        int tick;             // Check1 index, or -1 / -2 for the keypads 255 / 170
    };
    const Case cases[] = {
        {1, true, 1}, {15, true, 15}, {16, false, 16}, {255, false, -1}, {170, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        console.window.Check1.fill(false);
        console.window.chkMain = {false, false};
        console.link.NoReplyCount.fill(2);
        console.link.PollAddr = c.address;
        receive(frame(c.address, "XX"));
        for (int i = 1; i <= 15; ++i)
            EXPECT_EQ(console.link.NoReplyCount[i], c.clearsMissCount && i == c.address ? 0 : 2) << i;
        for (int i = 1; i <= WindowState::CounterTicks; ++i)
            EXPECT_EQ(console.window.Check1[i], i == c.tick) << i;
        EXPECT_EQ(console.window.chkMain[0], c.tick == -1);
        EXPECT_EQ(console.window.chkMain[1], c.tick == -2);
    }
}

TEST_F(LinkFixture, DispatcherRulesByAddressLengthAndCode)
{
    // XX from the polled counter: ends the wait, clears its miss count, ticks its box.
    console.link.PollAddr = 4;
    console.link.NoReplyCount[4] = 2;
    receive(frame(4, "XX"));
    EXPECT_TRUE(console.link.AckFlag);
    EXPECT_EQ(console.link.NoReplyCount[4], 0);
    EXPECT_TRUE(console.window.Check1[4]);
    EXPECT_EQ(console.link.KeyAddr, 4);

    // Address 16 ticks its box and clears no count; address 0 only ends the wait.
    console.link.PollAddr = 16;
    receive(frame(16, "XX"));
    EXPECT_TRUE(console.window.Check1[16]);
    console.link.AckFlag = false;
    console.link.PollAddr = 0;
    receive(frame(0, "02"));
    EXPECT_TRUE(console.link.AckFlag);
    EXPECT_TRUE(handled.isEmpty());

    // The ticket keypad's tick.
    console.link.PollAddr = 255;
    receive(frame(255, "XX"));
    EXPECT_TRUE(console.window.chkMain[0]);

    // A short frame that passes the check ends the wait and runs nothing.
    console.link.PollAddr = 5;
    console.link.AckFlag = false;
    QByteArray shortFrame = QByteArray(1, Tavo::STX) + "05XX0000";
    unsigned sum = 0;
    for (int i = 1; i < shortFrame.size(); ++i)
        sum += uchar(shortFrame[i]);
    shortFrame += QByteArray::number(256 - sum % 256, 16).toUpper().right(2) + QByteArray(1, Tavo::ETX);
    receive(shortFrame);
    EXPECT_TRUE(console.link.AckFlag);
    EXPECT_FALSE(console.window.Check1[5]);

    // Lower-case "0b" is no known code: the receive state is reset.
    console.link.PollAddr = 6;
    receive(frame(6, "0b"));
    EXPECT_TRUE(console.link.RxBuffer.isEmpty());
    // A known code keeps the frame for its handler.
    receive(frame(6, "CC"));
    EXPECT_EQ(console.link.RxBuffer, frame(6, "CC"));
}

TEST_F(LinkFixture, CommandWaitsFullDeadlineOrEndsAtTheAnswer)
{
    console.link.PollAddr = 3;
    qint64 t0 = sim.nowMs();
    EXPECT_FALSE(console.serial.SendEE(3, "0000"));
    EXPECT_EQ(sim.nowMs() - t0, 250);
    EXPECT_EQ(bus.sent.last().frame, frame(3, "EE", "000000000"));
    EXPECT_EQ(console.window.Text1, frame(3, "EE", "000000000")) << "the transmit monitor holds the frame";

    bus.answer(3, "XX", "000000000", 40);
    t0 = sim.nowMs();
    EXPECT_TRUE(console.serial.SendEE(3, "0000"));
    EXPECT_EQ(sim.nowMs() - t0, 40);

    // The main board's own answer never ends the wait: PollAddr is the polled counter.
    bus.answer(252, "XX");
    t0 = sim.nowMs();
    EXPECT_FALSE(console.serial.SendTavoCommand(252, "F5", "001F32005"));
    EXPECT_EQ(sim.nowMs() - t0, 250);
}

TEST_F(LinkFixture, AnswerDuringHandlersOwnReplyIsDispatchedInsideThatWait)
{
    // The next-customer handler replies with the number and waits; the keypad's
    // answer to that reply arrives and is dispatched nested inside the handler.
    QVector<QByteArray> order;
    console.dispatcher.setHandler("02", [this, &order] {
        order.append("handler start");
        const bool answered = console.serial.SendTavoCommand(console.link.KeyAddr, "E5", "000001005");
        order.append(answered ? "reply answered" : "reply silent");
    });
    console.dispatcher.setHandler("00", [&order] { order.append("nested idle"); });
    console.link.PollAddr = 3;
    bus.answerOnce(3, "02", "000001005", 10);
    bus.answerOnce(3, "00", "000000000", 30);
    const qint64 t0 = sim.nowMs();
    EXPECT_TRUE(console.serial.SendEE(3, "0000"));
    EXPECT_EQ(order, (QVector<QByteArray>{"handler start", "nested idle", "reply answered"}));
    EXPECT_EQ(sim.nowMs() - t0, 40);
}

TEST_F(LinkFixture, SendDuringReceptionPausesThenWritesWholeFrame)
{
    console.link.PollAddr = 3;
    receive(frame(3, "XX").left(6)); // an answer has begun
    ASSERT_TRUE(console.link.RxStarted);
    const qint64 t0 = sim.nowMs();
    const int before = sim.simSerial().written.size();
    console.serial.SendEE(5, "0000");
    const QByteArray out = sim.simSerial().written.mid(before);
    EXPECT_EQ(out, frame(5, "EE", "000000000"));
    EXPECT_EQ(bus.sent.last().atMs - t0, 200) << "the frame goes out after the 0.2 s pause";
    EXPECT_EQ(sim.nowMs() - t0, 450);
    // The rest of the interrupted answer has no STX: dropped.
    handled.clear();
    receive(frame(3, "02").mid(6));
    EXPECT_TRUE(handled.isEmpty());
}

TEST_F(LinkFixture, ClosedOrVanishedPortSendsNothingAndWaitsNot)
{
    console.serial.CloseComPort();
    const qint64 t0 = sim.nowMs();
    EXPECT_FALSE(console.serial.SendEE(3, "0000"));
    EXPECT_FALSE(console.serial.Send5AFrame(3, "E6", "2005"));
    EXPECT_EQ(sim.nowMs(), t0);
    EXPECT_TRUE(console.window.Text1.isEmpty());

    ASSERT_TRUE(console.serial.OpenComPort());
    ASSERT_TRUE(console.link.PortIsOpen);
    sim.simSerial().vanish();
    EXPECT_FALSE(console.link.PortIsOpen) << "a port closed on its error is not open";
    EXPECT_FALSE(console.serial.SendEE(3, "0000"));
    EXPECT_EQ(sim.nowMs(), t0);
}

TEST_F(LinkFixture, DisplayTextFrame)
{
    console.link.PollAddr = 3;
    console.serial.Send5AFrame(3, "E6", "2005");
    EXPECT_EQ(bus.sent.last().frame, QByteArray("\x02" "5A032005\x03"));
}

TEST_F(LinkFixture, RandomBytesDispatchOnlyFramesThatPassTheCheck)
{
    QRandomGenerator rng(1234);
    int dispatched = 0;
    for (const char* code : {"00", "01", "02", "03", "04", "0B", "CA", "XC"}) {
        console.dispatcher.setHandler(code, [&] {
            ++dispatched;
            const QByteArray& rx = console.link.RxBuffer;
            ASSERT_EQ(rx.size(), 17);
            ASSERT_EQ(rx.back(), Tavo::ETX);
            ASSERT_TRUE(CheckTavoFrame(rx.left(16), console.link.PollAddr));
        });
    }
    const QByteArray valid = frame(3, "02");
    for (int round = 0; round < 2000; ++round) {
        console.link.PollAddr = 3;
        QByteArray noise(int(rng.bounded(64)), Qt::Uninitialized);
        for (char& c : noise) {
            // Rich in STX and ETX so that frames start and end often.
            const quint32 r = rng.bounded(8);
            c = r == 0 ? Tavo::STX : r == 1 ? Tavo::ETX : char(rng.bounded(256));
        }
        if (round % 10 == 0)
            noise.insert(int(rng.bounded(noise.size() + 1)), valid);
        receive(noise);
        EXPECT_LE(console.link.RxBuffer.size(), 17);
    }
    EXPECT_GT(dispatched, 0);
}
