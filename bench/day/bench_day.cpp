// Times SaveNum written at once (the whole day, atomic: temporary file, sync,
// rename, folder sync) and LoadNum of a full day file, and the 1-second save check
// of a busy hall in a second with a change (it saves) and in one without (it only
// compares); then what a save costs the interface thread with the writer thread;
// prints median, 90th percentile and worst.
// Usage: bench_day [runs] [folder]; the folder defaults to a temporary one.
//
// bench_day stall [seconds] [folder]: the interface thread's view of a busy hall
// for that long (default 60): a list change and the save check every second, the
// 50-second save, and a 10 ms timer whose longest stall is reported, with how
// many saves the writer wrote. Run it beside a loaded disk. `stall-inline` writes
// on the interface thread instead, as the console did before its writer thread.
#include "DayRecords.h"
#include "Files.h"
#include "QtFileWriter.h"
#include "SimPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Every slot of every list used, counter slots with call times and durations.
void fillFullDay(DayLists& d)
{
    d.NextNumber = 9999;
    auto fill = [](NumList& list, bool times) {
        for (int j = 1; j <= NumList::Slots; ++j) {
            list.setNum(j, QByteArray::number(1000 + j));
            list.setStatus(j, quint8(j % 2 ? NumList::Closed : NumList::Called));
            if (times) {
                list.setTimeStamp(j, "09:15:02    13/05/14");
                list.setDuration(j, "0120");
            }
        }
        list.NextIdx = 500;
    };
    for (int k = 1; k <= DayLists::Keys; ++k)
        fill(d.KeyNums[k], false);
    for (int c = 1; c <= DayLists::Counters; ++c)
        fill(d.TableNums[c], true);
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-8s runs %zu  median %.2f ms  p90 %.2f ms  worst %.2f ms\n", what, ms.size(),
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
}

// A change to the lists, as a busy hall makes one every second.
void changeSomething(DayLists& lists, int i)
{
    NumList& list = lists.TableNums[1 + i % DayLists::Counters];
    const int slot = 1 + i % NumList::Slots;
    list.setStatus(slot, list.status(slot) == NumList::Closed ? NumList::Called : NumList::Closed);
}

// The day records of a full day, saved by writer into folder.
std::unique_ptr<DayRecords> fullDay(Clock& clock, FileWriter& writer, const QString& folder)
{
    auto day = std::make_unique<DayRecords>(clock, writer, folder);
    day->InitDefault();
    fillFullDay(day->lists);
    return day;
}

SimClock benchClock()
{
    SimClock clock;
    clock.wallAtZero = QDateTime(QDate(2014, 5, 13), QTime(10, 0));
    return clock;
}

int stall(int seconds, const QString& folder, bool inline_)
{
    SimClock clock = benchClock();
    QtFileWriter thread;
    SimFileWriter atOnce;
    FileWriter& writer = inline_ ? static_cast<FileWriter&>(atOnce) : thread;
    const auto records = fullDay(clock, writer, folder);
    DayRecords& day = *records;

    QElapsedTimer run;
    run.start();
    qint64 last = 0;
    std::vector<double> gaps;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = run.nsecsElapsed();
        if (last)
            gaps.push_back((now - last) / 1e6);
        last = now;
    });
    ticks.start(10);
    int changes = 0;
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, [&] {
        changeSomething(day.lists, changes++);
        day.saveIfChanged();
        if (changes % 50 == 0)
            day.SaveNum();
        if (changes >= seconds)
            QCoreApplication::quit();
    });
    second.start(1000);
    int writes = 0;
    Files::observeWritesForTesting([&](const QString&) { ++writes; }); // on the writer's thread
    QCoreApplication::exec();
    if (!day.finishSaves(10000)) {
        std::fprintf(stderr, "the writer did not finish\n");
        return 1;
    }
    Files::observeWritesForTesting(nullptr);
    std::vector<double> stalls;
    for (double g : gaps)
        stalls.push_back(std::max(0.0, g - 10.0));
    std::printf("day file %s\n", qPrintable(day.dayFilePath(day.day())));
    std::printf("%d s, %d changes, %d saves written\n", seconds, changes, writes);
    report("10ms gap", gaps);
    report("stall", stalls);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool stalls = mode == "stall" || mode == "stall-inline";
    const int first = stalls ? 2 : 1; // the first argument after the mode
    const int count = argc > first ? std::max(1, std::atoi(argv[first])) : stalls ? 60 : 200;
    QTemporaryDir tmp;
    const QString folder = argc > first + 1 ? QString::fromLocal8Bit(argv[first + 1]) : tmp.path();
    if (stalls)
        return stall(count, folder, mode == "stall-inline");
    const int runs = count;

    SimClock clock = benchClock();
    // Written at once, on this thread: what each save costs the disk.
    SimFileWriter atOnce;
    const auto saved = fullDay(clock, atOnce, folder);
    DayRecords& day = *saved;

    std::vector<double> save, load;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        day.SaveNum();
        if (!day.finishSaves(0)) {
            std::fprintf(stderr, "save failed in %s\n", qPrintable(folder));
            return 1;
        }
        save.push_back(t.nsecsElapsed() / 1e6);
    }
    // A busy hall: a list change every second (a ticket issued, called, finished)
    // and the 1-second timer's check, which then saves; in a quiet second the check
    // only compares the day with what was last written.
    std::vector<double> changed, quiet;
    for (int i = 0; i < runs; ++i) {
        changeSomething(day.lists, i);
        t.start();
        day.saveIfChanged();
        changed.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        day.saveIfChanged();
        quiet.push_back(t.nsecsElapsed() / 1e6);
    }
    // With the writer thread, the interface thread only encodes and hands over.
    std::vector<double> handed;
    {
        // A folder of its own: the day file above is not this day records' own.
        const QString aside = QDir(folder).filePath(QStringLiteral("threaded"));
        QDir().mkpath(aside);
        QtFileWriter thread;
        const auto threaded = fullDay(clock, thread, aside);
        for (int i = 0; i < runs; ++i) {
            changeSomething(threaded->lists, i);
            t.start();
            threaded->saveIfChanged();
            handed.push_back(t.nsecsElapsed() / 1e6);
            // One save a second in service: each one lands before the next.
            QString busy;
            thread.finish(10000, &busy);
        }
    }
    DayRecords loaded(clock, atOnce, folder);
    int resets = 0;
    loaded.showStartNumberDialog = [&] { ++resets; };
    for (int i = 0; i < runs; ++i) {
        loaded.InitDefault();
        t.start();
        loaded.LoadNum();
        load.push_back(t.nsecsElapsed() / 1e6);
    }
    if (resets != 0 || loaded.lists.TableNums[15].num(999) != "1999") {
        std::fprintf(stderr, "the saved day did not load back\n");
        return 1;
    }
    std::printf("day file %s\n", qPrintable(day.dayFilePath(day.day())));
    report("SaveNum", save);
    report("LoadNum", load);
    report("changed", changed);
    report("quiet", quiet);
    report("handover", handed);
    return 0;
}
