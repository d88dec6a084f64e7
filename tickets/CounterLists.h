#pragma once
#include <QtGlobal>

// What the day view and the daily report read of the counters' live ticket lists:
// per counter 1..15, each of its 999 slots as it stands at the moment of the read.
// Implemented by the engine over its day lists; the reports never change them.
class CounterLists {
public:
    static constexpr int Counters = 15;
    static constexpr int Slots = 999;
    static constexpr int NumWidth = 4;
    static constexpr int TimeStampWidth = 20;
    static constexpr int DurationWidth = 4;

    // One slot's fields, byte for byte as held (a field never set holds code 0).
    struct Slot {
        quint8 Status = 0;
        char Num[NumWidth] = {};
        char TimeStamp[TimeStampWidth] = {};
        char Duration[DurationWidth] = {};
    };

    virtual ~CounterLists() = default;

    // counter 1..15, slot 1..999; anything else reads as an empty slot.
    virtual Slot slot(int counter, int slot) const = 0;
};
