// Times each counter answer handler's own work on a full day's lists (999 tickets in
// every list, the searched ticket in the last slot, the answering counter named in
// every service list and direct group), on the simulated bus: the reply waits run
// on virtual time, so what is measured is the handler and the wait machinery. A
// second column closes the port, so the replies are skipped and only the handler's
// own work remains. Prints median, 90th percentile and worst per handler.
// Usage: bench_answers [runs]
#include "AnswerRig.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Counter = 3;

struct Bench : AnswerRig {
    Bench()
    {
        for (int k = 1; k <= 20; ++k) {
            services.primary[k] = {Counter};
            services.secondary[k] = {Counter};
        }
        for (int g = 1; g <= 7; ++g)
            services.direct[g] = {Counter};
        services.printKey = {{1, 6}};
        settings.floors[Counter] = " 1";
        settings.txtKeyMap = {{1, "6"}};
        fill();
    }

    // Every slot taken by a closed ticket; the last one of each list stays free.
    void fill()
    {
        for (int k = 1; k <= DayLists::Keys; ++k)
            fillList(lists.KeyNums[std::size_t(k)], k);
        for (int c = 1; c <= DayLists::Counters; ++c)
            fillList(lists.TableNums[std::size_t(c)], 7);
    }
    static void fillList(NumList& list, int digit)
    {
        for (int j = 1; j <= NumList::Slots; ++j) {
            list.setNum(j, QByteArray::number(digit * 1000 + j % 1000));
            list.setStatus(j, NumList::Closed);
            list.setTimeStamp(j, "09:00:00    14/12/26");
            list.setDuration(j, "0000");
        }
        list.NextIdx = NumList::Slots;
    }
    NumList& own() { return lists.TableNums[Counter]; }
    // The counter's last slot holds an open ticket.
    void holding(quint8 status)
    {
        own().setNum(NumList::Slots, "6999");
        own().setStatus(NumList::Slots, status);
        own().setTimeStamp(NumList::Slots, "09:00:00    14/12/26");
    }
    // Key 6's last slot holds a waiting ticket; the counter is idle.
    void oneWaiting()
    {
        lists.KeyNums[6].setStatus(NumList::Slots, NumList::Waiting);
        lists.KeyNums[6].NextIdx = NumList::Slots;
        own().setStatus(NumList::Slots, NumList::Closed);
        own().NextIdx = NumList::Slots;
        lists.KeyNums[6].setNum(NumList::Slots, "6999");
    }
    // Transfer target 3 stands for counter 3, whose direct group maps to key 6, sorted.
    void intoKeySix()
    {
        services.direct_ = true;
        services.sort = true;
        settings.txtTable = {{3, "3"}};
        holding(NumList::Called);
        lists.KeyNums[6].setStatus(NumList::Slots, NumList::Closed);
        lists.KeyNums[6].NextIdx = NumList::Slots;
    }
    void dispatch(const QByteArray& code, const QByteArray& data)
    {
        link.RxBuffer = BuildTavoFrame(Counter, code, data);
        link.KeyAddr = Counter;
        link.PollAddr = Counter;
    }
};

struct Case {
    const char* name;
    QByteArray code;
    QByteArray data;
    std::function<void(Bench&)> before;
    void (Tavomsg::*handler)();
};

void report(const char* name, const char* column, std::vector<double> us, qsizetype frames)
{
    std::sort(us.begin(), us.end());
    std::printf("%-30s %-11s median %9.2f us  p90 %9.2f us  worst %9.2f us  (%lld frames sent)\n", name, column,
                us[us.size() / 2], us[us.size() * 9 / 10], us.back(), static_cast<long long>(frames));
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const std::vector<Case> cases = {
        {"00 idle, nobody waits", "00", "000000000", [](Bench&) {}, &Tavomsg::AnswerIdle},
        {"01 CA call, announced", "01", "CA0006999", [](Bench& b) { b.holding(NumList::Called); }, &Tavomsg::AnswerCall},
        {"02 next, pull and call", "02", "000000000",
         [](Bench& b) { b.oneWaiting(); b.voice.nextCount = 0; }, &Tavomsg::AnswerNext},
        {"02 next, direct groups on", "02", "000000000",
         [](Bench& b) { b.services.direct_ = true; b.oneWaiting(); }, &Tavomsg::AnswerNext},
        {"03 transfer to a counter", "03", "000C06999", [](Bench& b) { b.services.direct_ = false; b.holding(NumList::Called); b.lists.TableNums[12].NextIdx = NumList::Slots; b.lists.TableNums[12].setStatus(NumList::Slots, NumList::Closed); },
         &Tavomsg::AnswerTransfer},
        {"03 transfer to a key, sorted", "03", "000306999", [](Bench& b) { b.intoKeySix(); },
         &Tavomsg::AnswerTransfer},
        {"03 transfer, key 6 all waiting", "03", "000306999",
         [](Bench& b) {
             NumList& key = b.lists.KeyNums[6];
             for (int j = 1; j <= NumList::Slots; ++j) {
                 key.setNum(j, QByteArray::number(6000 + (j * 7) % 1000));
                 key.setStatus(j, NumList::Waiting);
             }
             b.intoKeySix();
         },
         &Tavomsg::AnswerTransfer},
        {"04 finish", "04", "000006999", [](Bench& b) { b.holding(NumList::Called); }, &Tavomsg::AnswerFinish},
        {"CA recall", "CA", "000006999", [](Bench&) {}, &Tavomsg::AnswerRecall},
    };
    for (const bool portOpen : {true, false}) {
        for (const Case& c : cases) {
            Bench b;
            if (!portOpen)
                b.serial.CloseComPort();
            std::vector<double> us;
            us.reserve(std::size_t(runs));
            QElapsedTimer t;
            for (int i = 0; i < runs; ++i) {
                c.before(b);
                b.dispatch(c.code, c.data);
                b.voice.queued.clear();
                b.bus.sent.clear();
                b.sim.simSerial().written.clear();
                t.start();
                (b.tavomsg.*c.handler)();
                us.push_back(double(t.nsecsElapsed()) / 1000.0);
            }
            report(c.name, portOpen ? "sim bus" : "port closed", us, b.bus.sent.size());
        }
    }
    return 0;
}
