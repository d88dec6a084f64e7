// Ten million bytes of mutated counter answers on the simulated bus, many of them
// arriving inside the handlers' own reply waits: nothing crashes and the lists stay
// whole.
#include "AnswerRig.h"

#include <QHash>
#include <gtest/gtest.h>

#include <random>

namespace {

constexpr qint64 TotalBytes = 10'000'000;

struct Fuzz : AnswerRig {
    std::mt19937 rng{20261214};
    int running = 1;

    int pick(int n) { return int(rng() % unsigned(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    Fuzz()
    {
        // Keys 1..6 each served by a few counters; some secondary lists and direct groups.
        for (int k = 1; k <= 6; ++k) {
            services.primary[k] = {k, k + 6, (k * 5) % 15 + 1};
            services.secondary[k] = {(k * 7) % 15 + 1, 16};
        }
        services.direct = {{1, {2, 9}}, {2, {4}}, {3, {13}}};
        services.printKey = {{1, 5}, {2, 9}, {3, 3}};
        services.sort = true;
        for (int c = 1; c <= 15; ++c)
            settings.floors[c] = QByteArray::number(c % 3);
        settings.txtTable = {{1, "3"}, {2, "9"}, {3, "x"}, {4, "13"}};
        settings.txtKeyMap = {{1, "2"}, {3, "0"}};
    }

    // An existing ticket number, or four random characters.
    QByteArray someNumber(int address)
    {
        // Most often the ticket the counter holds: the answers a clerk really gives.
        if (address >= 1 && address <= 15 && chance(50)) {
            if (const int slot = lists.FindBusySlot(address))
                return lists.TableNums[std::size_t(address)].num(slot);
        }
        if (chance(80)) {
            const NumList& list = chance(70) ? lists.TableNums[std::size_t(1 + pick(15))]
                                             : lists.KeyNums[std::size_t(1 + pick(6))];
            const int slot = 1 + pick(std::max(1, int(list.highestUsedSlot())));
            return list.num(slot);
        }
        if (chance(20))
            return "0000";
        QByteArray n(4, '0');
        for (char& c : n)
            c = char(chance(80) ? '0' + pick(10) : pick(256));
        return n;
    }

    QByteArray validAnswer(int address)
    {
        static const char* const codes[] = {"00", "01", "02", "03", "04", "CA", "XC", "0B"};
        const QByteArray code = codes[pick(chance(95) ? 6 : 8)];
        QByteArray head = chance(30) ? QByteArray("CA") : QByteArray::number(pick(100)).rightJustified(2, '0');
        QByteArray target = chance(85) ? HexAddress(pick(chance(80) ? 16 : 256)) : QByteArray("G") + char(pick(256));
        return BuildTavoFrame(address, code, head + target + "0" + someNumber(address));
    }

    // A valid answer, often changed: a byte replaced, dropped or added, cut short, or
    // a data byte changed with the checksum made right again.
    QByteArray mutated(QByteArray f, int address)
    {
        switch (pick(8)) {
        case 0:
            f[pick(int(f.size()))] = char(pick(256));
            break;
        case 1:
            f.remove(pick(int(f.size())), 1);
            break;
        case 2:
            f.insert(pick(int(f.size())), char(pick(256)));
            break;
        case 3:
            f.truncate(pick(int(f.size())));
            break;
        case 4: {
            QByteArray data = f.mid(5, 9);
            data[pick(9)] = char(1 + pick(255));
            f = BuildTavoFrame(address, f.mid(3, 2), data);
            break;
        }
        default:
            break; // left valid
        }
        return f;
    }

    // New waiting tickets for the keys, never a number already active somewhere.
    void feed()
    {
        for (int k = 1; k <= 6; ++k) {
            if (lists.KeyNums[std::size_t(k)].countWithStatus(NumList::Waiting) >= 4)
                continue;
            for (int tries = 0; tries < 5; ++tries) {
                const QByteArray number = QByteArray::number(k) + QByteArray::number(running++ % 1000).rightJustified(3, '0');
                if (activeSlots(lists, number) == 0) {
                    lists.AddTicketToKey(k, number);
                    break;
                }
            }
        }
    }

    // Every status one the lists write, every active number in one slot only.
    ::testing::AssertionResult listsWhole() const
    {
        QHash<QByteArray, QByteArray> where;
        auto scan = [&](const NumList& list, const QByteArray& name) -> ::testing::AssertionResult {
            if (list.NextIdx < 1 || list.NextIdx > NumList::Slots)
                return ::testing::AssertionFailure() << name.constData() << " NextIdx " << list.NextIdx;
            for (int s = 1; s <= NumList::Slots; ++s) {
                const quint8 st = list.status(s);
                if (st > NumList::Closed)
                    return ::testing::AssertionFailure() << name.constData() << " slot " << s << " status " << int(st);
                if (!list.isActive(s))
                    continue;
                const QByteArray here = name + " slot " + QByteArray::number(s);
                const QByteArray number = list.num(s);
                if (where.contains(number))
                    return ::testing::AssertionFailure() << number.toHex().constData() << " active at "
                                                         << where[number].constData() << " and " << here.constData();
                where.insert(number, here);
            }
            return ::testing::AssertionSuccess();
        };
        for (int k = 1; k <= DayLists::Keys; ++k)
            if (auto r = scan(lists.KeyNums[std::size_t(k)], "key " + QByteArray::number(k)); !r)
                return r;
        for (int c = 1; c <= DayLists::Counters; ++c)
            if (auto r = scan(lists.TableNums[std::size_t(c)], "counter " + QByteArray::number(c)); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST(AnswerFuzz, TenMillionBytesOfMutatedAnswers)
{
    Fuzz f;
    qint64 bytes = 0;
    int frames = 0;
    while (bytes < TotalBytes) {
        if (frames % 64 == 0) {
            f.feed();
            f.services.direct_ = f.chance(50);
            f.voice.version = f.chance(50);
        }
        const int address = f.chance(90) ? 1 + f.pick(15) : f.pick(256);
        const QByteArray frame = f.chance(60) ? f.mutated(f.validAnswer(address), address) : f.validAnswer(address);
        bytes += frame.size();
        ++frames;
        if (f.chance(35)) {
            // Arrives later, inside whatever reply wait is running then.
            f.sim.scheduleIn(f.pick(300), [&f, address, frame] {
                f.link.PollAddr = address;
                f.sim.simSerial().deliver(frame);
            });
        } else {
            f.link.PollAddr = address;
            f.sim.simSerial().deliver(frame);
        }
        if (frames % 16 == 0)
            f.sim.advance(f.pick(400));
        if (frames % 512 == 0) {
            ASSERT_TRUE(f.listsWhole()) << "after " << frames << " frames";
            f.bus.sent.clear();
            f.sim.simSerial().written.clear();
            f.voice.queued.clear();
        }
    }
    f.sim.advance(1000);
    EXPECT_TRUE(f.listsWhole());
    // The run did real work: tickets were called and closed.
    int closed = 0;
    for (int c = 1; c <= 15; ++c)
        closed += f.lists.TableNums[std::size_t(c)].countWithStatus(NumList::Closed);
    EXPECT_GT(closed, 100);
}
