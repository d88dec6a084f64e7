// Times the main window's 2-second count tick over 21 full lists (999 slots each),
// with and without the window's labels, and one settings password check (the hash's
// deliberate cost). Prints median, 90th percentile and worst.
// Usage: QT_QPA_PLATFORM=offscreen bench_window [runs]
#include "Console.h"
#include "SimPlatform.h"
#include "frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void fillFullDay(DayLists& d)
{
    auto fill = [](NumList& list) {
        for (int j = 1; j <= NumList::Slots; ++j) {
            list.setNum(j, QByteArray::number(1000 + j));
            list.setStatus(j, quint8(j % 2 ? NumList::Closed : NumList::Waiting));
        }
    };
    for (int k = 1; k <= DayLists::Keys; ++k)
        fill(d.KeyNums[k]);
    for (int c = 1; c <= DayLists::Counters; ++c)
        fill(d.TableNums[c]);
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-22s runs %zu  median %.3f ms  p90 %.3f ms  worst %.3f ms\n", what, ms.size(), ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms.back());
}

template <typename F>
std::vector<double> timeRuns(int runs, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    SimPlatform sim;
    Console console(sim, dir.path());
    console.tmrTime->stop();
    fillFullDay(console.day.lists);

    report("count tick (engine)", timeRuns(runs, [&] { console.tmrACK_Timer(); }));
    frmMain window(console, dir.path());
    window.show();
    report("count tick + window", timeRuns(runs, [&] {
        // Alternate the counts so every label really changes.
        console.day.lists.KeyNums[1].setStatus(1, console.day.WaitCount[1] % 2 ? NumList::Closed : NumList::Waiting);
        console.tmrACK_Timer();
    }));

    console.password.change(QStringLiteral("benchmark"));
    report("password check", timeRuns(std::min(runs, 20), [&] { console.password.matches(QStringLiteral("wrong")); }));
    return 0;
}
