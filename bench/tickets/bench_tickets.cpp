// Times the building of the ticket texts (wall clock, per text) and measures, on
// the simulated bus in virtual time, how long a whole bus ticket takes to print
// and a stored-layout ticket to send, as the console spends them waiting.
// Usage: bench_tickets [runs]
#include "Console.h"
#include "SimPlatform.h"
#include "TavoFrame.h"
#include "TicketTexts.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void report(const char* what, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    std::printf("%-22s runs %zu  median %.2f us  p90 %.2f us  worst %.2f us\n", what, us.size(), us[us.size() / 2],
                us[us.size() * 9 / 10], us.back());
}

template <typename F>
std::vector<double> timeEach(int runs, F build)
{
    std::vector<double> us;
    us.reserve(runs);
    QElapsedTimer t;
    qsizetype sink = 0;
    for (int i = 0; i < runs; ++i) {
        t.start();
        sink += build(i).size();
        us.push_back(t.nsecsElapsed() / 1e3);
    }
    if (sink == 0)
        std::printf("(nothing built)\n");
    return us;
}

// Virtual seconds that one key press on keypad 255 keeps the console printing.
double printSeconds(bool storedLayout, const TicketTexts::Titles& titles, qsizetype* pieces)
{
    QTemporaryDir dir;
    SimPlatform sim;
    Console console(sim, dir.path());
    console.serial.OpenComPort();
    console.titles.titles().txtTitle = {titles.header1, titles.header2, titles.footer1, titles.footer2};
    console.titles.titles().chkPrint = storedLayout ? 1 : 0;
    console.titles.titles().chkLPT = 0;
    // Service hours round the simulated 09:00.
    console.serviceHours.hours().readFrom("\"\"\r\n\"\"\r\n\"08:00\"\r\n\"\"\r\n\"17:00\"\r\n");
    *pieces = 0;
    sim.simSerial().onByteWritten = [pieces](char c) {
        if (c == Tavo::ETX)
            ++*pieces;
    };
    console.link.KeyAddr = 255;
    const qint64 start = sim.nowMs();
    console.tickets.IssueTicket(2);
    return (sim.nowMs() - start) / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const QDateTime at(QDate(2014, 5, 13), QTime(9, 5, 7));
    const TicketTexts::Titles plain{"NGAN HANG", "", "XIN CAM ON", ""};
    const TicketTexts::Titles full{"NGAN HANG", "CHI NHANH 1", "XIN CAM ON", "HOTLINE 1900"};

    report("Build_Print_Char", timeEach(runs, [&](int i) {
               return TicketTexts::Build_Print_Char(QByteArray::number(1000 + i % 9000), full, at);
           }));
    report("Print_Char bytes", timeEach(runs, [&](int i) {
               return TicketTexts::ParallelTicket(QByteArray::number(1000 + i % 9000), full, at);
           }));
    report("Print_OutTime", timeEach(runs, [&](int) { return TicketTexts::Print_OutTime(at); }));

    qsizetype frames = 0;
    const double plainSeconds = printSeconds(false, plain, &frames);
    std::printf("bus ticket, 328 characters: %lld frames, %.2f s (%.3f s per piece)\n", (long long)frames, plainSeconds,
                plainSeconds / 41);
    const double fullSeconds = printSeconds(false, full, &frames);
    std::printf("bus ticket, 412 characters: %lld frames, %.2f s\n", (long long)frames, fullSeconds);
    const double romSeconds = printSeconds(true, plain, &frames);
    std::printf("stored-layout ticket: %lld frames, %.2f s\n", (long long)frames, romSeconds);
    return 0;
}
