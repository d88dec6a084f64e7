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
