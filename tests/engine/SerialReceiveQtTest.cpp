// The receive path on the real serial port (a pseudo-terminal): answers are
#include "../platform/TestApplication.h"
// received wherever the event loop runs, also inside loops that are not ours.
#include "QtPlatform.h"
#include "SerialLink.h"
#include "TavoFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A foreign nested loop, run until stop() holds or two seconds pass.
using ForeignLoop = void (*)(const std::function<bool()>& stop);

void runQEventLoop(const std::function<bool()>& stop)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (stop())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
}

void runMessageBox(const std::function<bool()>& stop)
{
    QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (stop())
            box.done(0);
    });
    check.start(5);
    QTimer::singleShot(2000, &box, [&box] { box.done(0); });
    box.exec();
}

struct PtyLink : ::testing::Test {
    QTemporaryDir config;
    int master = -1;
    std::unique_ptr<QtPlatform> platform;
    LinkState link;
    WindowState window;
    std::unique_ptr<SerialLink> serial;

    void SetUp() override
    {
        app();
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        platform = std::make_unique<QtPlatform>();
        serial = std::make_unique<SerialLink>(*platform, link, window);
        platform->serialPort().setDevicePath(QString::fromLocal8Bit(ptsname(master)));
        ASSERT_TRUE(serial->ReopenComPort());
    }
    void TearDown() override
    {
        serial.reset();
        platform.reset();
        if (master >= 0)
            ::close(master);
    }
    void send(const QByteArray& bytes) { ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }
};

} // namespace

TEST_F(PtyLink, AnswerArrivingInsideAForeignLoopDuringAHandlersWaitIsDispatchedThere)
{
    const struct {
        const char* name;
        ForeignLoop run;
    } cases[] = {
        {"QEventLoop", runQEventLoop},
        {"modal message box", runMessageBox},
    };
    for (const auto& c : cases) {
        link.PollAddr = 3;
        serial->ResetTavoRx();
        QVector<QByteArray> frames;
        bool inForeign = false;
        bool foreignDone = false;
        QVector<bool> dispatchedInForeign;
        serial->onFrame = [&] {
            frames.append(link.RxBuffer);
            dispatchedInForeign.append(inForeign);
            if (frames.size() != 1)
                return;
            // The handler waits (as for its reply's answer); meanwhile something
            // opens a loop of its own, and the next answer arrives.
            QTimer::singleShot(0, [&] {
                inForeign = true;
                send(BuildTavoFrame(3, "00", "000000007"));
                c.run([&] { return frames.size() >= 2; });
                inForeign = false;
                foreignDone = true;
            });
            const qint64 end = platform->clock().monotonicMs() + 5000;
            platform->pump().waitUntil([end] { return end; }, [&] { return foreignDone; });
        };
        send(BuildTavoFrame(3, "02", "000001234"));
        const qint64 end = platform->clock().monotonicMs() + 5000;
        platform->pump().waitUntil([end] { return end; }, [&] { return frames.size() >= 2 && foreignDone; });

        ASSERT_EQ(frames.size(), 2) << c.name;
        EXPECT_EQ(frames[1], BuildTavoFrame(3, "00", "000000007")) << c.name;
        EXPECT_TRUE(dispatchedInForeign[1]) << c.name << ": the answer waited for the foreign loop to end";
    }
}

TEST_F(PtyLink, VanishedDeviceClearsPortIsOpen)
{
    ASSERT_TRUE(link.PortIsOpen);
    ::close(master); // the device side goes away
    master = -1;
    const qint64 end = platform->clock().monotonicMs() + 3000;
    platform->pump().waitUntil([end] { return end; }, [&] { return !platform->serialPort().isOpen(); });
    ASSERT_FALSE(platform->serialPort().isOpen());
    EXPECT_FALSE(link.PortIsOpen);
}

namespace {

// What the device side can read within the time, without blocking.
QByteArray readFor(int fd, int ms)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(ms - t.elapsed())) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

} // namespace

// A handler's reply is written a character at a time and the exit closes the port
// before the event loop ran again (the closing steps run inside the reply's wait):
// the reply still leaves the port whole.
TEST_F(PtyLink, AReplyWrittenJustBeforeTheExitIsReadWholeOnTheOtherSide)
{
    const QByteArray reply = BuildTavoFrame(1, "E5", "1012");
    for (char ch : reply)
        serial->SendComString(QByteArray(1, ch));
    ASSERT_TRUE(serial->CloseComPort());
    EXPECT_FALSE(link.PortIsOpen);
    EXPECT_EQ(readFor(master, 1000), reply);
}

// A device that takes nothing more (its side stopped reading, its buffer full)
// holds the close up no longer than the drain's bound.
TEST_F(PtyLink, APortThatCannotDrainClosesWithinTheBound)
{
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // Fill the line until the device side holds no more: Qt keeps the rest.
    const QByteArray block(4096, 'x');
    for (int i = 0; i < 64; ++i)
        serial->SendComString(block);
    const qint64 end = platform->clock().monotonicMs() + 500;
    platform->pump().waitUntil([end] { return end; }, [] { return false; });
    QElapsedTimer closing;
    closing.start();
    serial->CloseComPort();
    const qint64 took = closing.elapsed();
    EXPECT_FALSE(platform->serialPort().isOpen());
    // Far above the cap, far below a hung exit: a loaded machine must not fail it.
    EXPECT_LT(took, 4 * SerialPort::DrainCapMs) << "closing waited " << took << " ms";
    RecordProperty("close_ms", int(took));
}

TEST(DrainBound, LineTimeOfThePendingBytesWithAMarginAndACap)
{
    const struct {
        qint64 pending;
        int baud;
        int ms;
    } cases[] = {
        {0, 600, 0},                                      // nothing written: no wait
        {17, 600, 284 + SerialPort::DrainMarginMs},       // one frame at the bus's default speed
        {17, 9600, 18 + SerialPort::DrainMarginMs},
        {1, 38400, 1 + SerialPort::DrainMarginMs},
        {40, 600, SerialPort::DrainCapMs},                // more than the cap allows
        {17, 0, SerialPort::DrainCapMs},                  // a speed not known
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialPort::drainBoundMs(c.pending, c.baud), c.ms) << c.pending << " bytes at " << c.baud;
}

// The drain's waits on a clock that moves on at every look, as on a loaded machine:
// each wait is at least 1 ms (0 would spin, -1 is "no timeout" to Qt) and no longer
// than the step or the time then left, and the drain ends by the bound.
TEST(DrainBound, EveryWaitIsPositiveAndWithinTheTimeLeft)
{
    const struct {
        qint64 bound;
        qint64 step;
        qint64 perLook; // ms that pass between two looks at the clock
    } cases[] = {
        {334, 10, 0}, {334, 10, 3}, {334, 334, 3}, {51, 10, 9}, {5, 10, 3}, {1, 10, 2}, {500, 500, 499},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << ", step " << c.step << ", " << c.perLook << " ms a look");
        qint64 now = 0;
        qint64 leftAtLastLook = 0;
        std::vector<int> waits;
        SerialPort::drainWithin(
            c.bound,
            [&] {
                now += c.perLook;
                leftAtLastLook = c.bound - now;
                return now;
            },
            [] { return true; }, c.step,
            [&](int ms) {
                waits.push_back(ms);
                EXPECT_GE(ms, 1);
                EXPECT_LE(ms, c.step);
                EXPECT_LE(ms, leftAtLastLook);
                now += c.perLook + ms; // time passes again before the wait begins
                return waits.size() < 1000;
            });
        EXPECT_LT(waits.size(), 1000u) << "the drain did not end by its bound";
    }
    // A wait that fails (the device gone) ends the stage at once.
    int waited = 0;
    SerialPort::drainWithin(
        500, [] { return 0; }, [] { return true; }, 10, [&](int) { return ++waited, false; });
    EXPECT_EQ(waited, 1);
}
