// Times SaveNum (the whole day, atomic: temporary file, sync, rename, folder sync)
// and LoadNum of a full day file, and the 1-second save check of a busy hall in a
// second with a change (it saves) and in one without (it only compares); prints
// median, 90th percentile and worst.
// Usage: bench_day [runs] [folder]; the folder defaults to a temporary one.
#include "DayRecords.h"
#include "SimPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();

    SimClock clock;
    clock.wallAtZero = QDateTime(QDate(2014, 5, 13), QTime(10, 0));
    DayRecords day(clock, folder);
    day.InitDefault();
    fillFullDay(day.lists);

    std::vector<double> save, load;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        if (!day.SaveNum()) {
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
        NumList& list = day.lists.TableNums[1 + i % DayLists::Counters];
        const int slot = 1 + i % NumList::Slots;
        list.setStatus(slot, list.status(slot) == NumList::Closed ? NumList::Called : NumList::Closed);
        t.start();
        day.saveIfChanged();
        changed.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        day.saveIfChanged();
        quiet.push_back(t.nsecsElapsed() / 1e6);
    }
    DayRecords loaded(clock, folder);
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
    return 0;
}
