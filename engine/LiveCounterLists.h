#pragma once
#include "CounterLists.h"

class DayLists;

// The counters' live ticket lists as the day view and the daily report read them.
class LiveCounterLists : public CounterLists {
public:
    explicit LiveCounterLists(const DayLists& lists) : lists_(lists) {}
    Slot slot(int counter, int slot) const override;

private:
    const DayLists& lists_;
};
