// How long after an answer's ETX reaches the serial line the dispatcher has it:
// a writer thread plays the device on a pseudo-terminal while the console blocks
// in a real answer wait on Qt's event loop.
#include "Console.h"
#include "QtPlatform.h"
#include "TavoFrame.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    qputenv("XDG_CONFIG_HOME", "/tmp/bench_dispatch_config");
    QCoreApplication app(argc, argv);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return 1;
    const QString slave = QString::fromLocal8Bit(ptsname(master));

    QtPlatform platform;
    platform.settings().setValue("PORTS", "COM2", slave);
    Console console(platform, QString());
    console.tmrACK->stop();
    console.tmrTime->stop();
    if (!console.serial.OpenComPort())
        return 2;

    std::atomic<long long> etxAt{0};
    long long dispatchedAt = 0;
    console.dispatcher.setHandler("00", [&] {
        dispatchedAt = SteadyClock::now().time_since_epoch().count();
    });

    const QByteArray answer = BuildTavoFrame(3, "00", "000000000");
    std::vector<double> latencyUs;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    for (int i = 0; i < rounds; ++i) {
        console.link.PollAddr = 3;
        console.link.AckFlag = false;
        console.link.AckDeadline = platform.clock().monotonicMs() + 250;
        std::thread device([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            (void)!::write(master, answer.constData(), answer.size() - 1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            etxAt = SteadyClock::now().time_since_epoch().count();
            (void)!::write(master, answer.constData() + answer.size() - 1, 1);
        });
        platform.pump().waitUntil([&] { return console.link.AckDeadline; }, [&] { return console.link.AckFlag; });
        device.join();
        if (console.link.AckFlag)
            latencyUs.push_back((dispatchedAt - etxAt.load()) / 1000.0);
    }
    std::sort(latencyUs.begin(), latencyUs.end());
    if (latencyUs.empty())
        return 3;
    std::printf("answers dispatched: %zu of %d\n", latencyUs.size(), rounds);
    std::printf("ETX to dispatch: median %.1f us, p99 %.1f us, max %.1f us\n", latencyUs[latencyUs.size() / 2],
                latencyUs[latencyUs.size() * 99 / 100], latencyUs.back());
    return 0;
}
