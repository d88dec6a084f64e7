// A year of full day files (every slot of every counter used): the year count with
// the fixed-offset reader and with the value-by-value reader, beside `cat` of the
// same files, all warm; then the day count view's opening on 31 December (the year,
// the to-date total and the day: 745 file reads). Prints median and worst times and
// the growth of the peak memory.
// Usage: bench_counts [runs] [folder]; the folder defaults to a temporary one.
#include "DayFile.h"
#include "DayLists.h"
#include "QtWindowPrinter.h"
#include "SimPlatform.h"
#include "frmPrintP.h"
#include "mEnum.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Year = 2026;

QByteArray fullDay()
{
    auto day = std::make_unique<DayLists>();
    day->clearLists();
    for (int c = 1; c <= DayLists::Counters; ++c) {
        for (int j = 1; j <= NumList::Slots; ++j) {
            NumList& l = day->TableNums[c];
            l.setNum(j, QByteArray::number(1000 + j));
            l.setStatus(j, NumList::Closed);
            l.setTimeStamp(j, "09:15:02    13/05/26");
            l.setDuration(j, "0120");
        }
    }
    return DayFile::encode(*day, KeyLocks(), QDate(Year, 5, 13));
}

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Timing {
    double median;
    double worst;
};

Timing time(int runs, const std::function<void()>& step)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        step();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void print(const char* what, Timing t)
{
    std::printf("%-34s median %8.2f ms  worst %8.2f ms\n", what, t.median, t.worst);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();

    // 365 files, one per day of the year.
    const QByteArray bytes = fullDay();
    QStringList files;
    for (QDate d(Year, 1, 1); d.year() == Year; d = d.addDays(1)) {
        const QString path = QDir(folder).filePath(DayFile::fileName(d));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << path;
    }
    std::printf("%lld day files of %lld bytes (%.1f MB) in %s\n", qint64(files.size()), qint64(bytes.size()),
                files.size() * bytes.size() / 1e6, qPrintable(folder));

    auto cat = [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("cat"), files);
        p.waitForFinished(-1);
    };
    cat(); // warm the cache

    mEnum e(folder);
    const long rssBefore = maxRssKb();
    e.CountYear(Year);
    if (e.YearCount[1] != 365 * 999) {
        std::fprintf(stderr, "wrong year count %d\n", e.YearCount[1]);
        return 1;
    }
    // Side by side in one run, alternating so both see the same cache.
    std::vector<double> catMs, fastMs;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        cat();
        catMs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        e.CountYear(Year);
        fastMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(catMs.begin(), catMs.end());
    std::sort(fastMs.begin(), fastMs.end());
    print("cat of the year's files", {catMs[runs / 2], catMs.back()});
    print("year count, fixed offsets", {fastMs[runs / 2], fastMs.back()});
    std::printf("%-34s %.2f\n", "year count / cat (medians)", fastMs[runs / 2] / catMs[runs / 2]);

    print("year count, value by value", time(std::max(1, runs / 3), [&] {
              mEnum::Counts sum{};
              for (const QString& f : files)
                  mEnum::countFile(f, sum, mEnum::Reader::Lines);
          }));

    std::printf("%-34s %ld kB\n", "peak memory growth while counting", maxRssKb() - rssBefore);

    SimClock clock;
    clock.wallAtZero = QDateTime(QDate(Year, 12, 31), QTime(10, 0));
    SimMessageBoxes boxes;
    QtWindowPrinter printer;
    print("day count view opening (745 reads)", time(runs, [&] { frmPrintP view(e, clock, printer, boxes); }));
    return 0;
}
