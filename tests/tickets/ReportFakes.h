#pragma once
#include "CounterLists.h"
#include "TextPrinter.h"

#include <QByteArray>
#include <QList>

#include <cstring>
#include <utility>
#include <vector>

// Counter lists held in the test: every slot starts as never used (number four
// blanks, state 0, time fields of code 0).
class FakeCounterLists : public CounterLists {
public:
    FakeCounterLists() : slots_((Counters + 1) * (Slots + 1))
    {
        for (Slot& s : slots_)
            std::memset(s.Num, ' ', NumWidth);
    }
    Slot slot(int counter, int slot) const override
    {
        if (counter < 1 || counter > Counters || slot < 1 || slot > Slots)
            return {};
        return slots_[index(counter, slot)];
    }
    // Sets a slot; time and duration are copied only as far as given.
    void set(int counter, int slot, const QByteArray& num, quint8 status, const QByteArray& stamp = {},
             const QByteArray& duration = {})
    {
        Slot& s = slots_[index(counter, slot)];
        s.Status = status;
        std::memcpy(s.Num, num.constData(), std::min<size_t>(NumWidth, num.size()));
        std::memcpy(s.TimeStamp, stamp.constData(), std::min<size_t>(TimeStampWidth, stamp.size()));
        std::memcpy(s.Duration, duration.constData(), std::min<size_t>(DurationWidth, duration.size()));
    }

private:
    static size_t index(int counter, int slot) { return size_t(counter) * (Slots + 1) + slot; }
    std::vector<Slot> slots_;
};

// Records every text handed to the printers; refuses from the Nth text on when told.
class RecordingPrinter : public TextPrinter {
public:
    bool printText(quint8 printerAddr, const QByteArray& text) override
    {
        ++calls;
        if (refuseFrom >= 0 && calls > refuseFrom)
            return false;
        printed.append({printerAddr, text});
        return true;
    }
    QList<std::pair<quint8, QByteArray>> printed;
    int calls = 0;
    int refuseFrom = -1; // texts accepted before the queue refuses; negative: never
};
