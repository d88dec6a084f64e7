#include "LiveCounterLists.h"

#include "DayLists.h"

#include <cstring>

CounterLists::Slot LiveCounterLists::slot(int counter, int slot) const
{
    Slot s;
    const NumList* list = lists_.counterList(counter);
    if (!list || !NumList::validSlot(slot))
        return s;
    s.Status = list->status(slot);
    std::memcpy(s.Num, list->numData(slot), NumWidth);
    std::memcpy(s.TimeStamp, list->timeData(slot), TimeStampWidth);
    std::memcpy(s.Duration, list->durationData(slot), DurationWidth);
    return s;
}
