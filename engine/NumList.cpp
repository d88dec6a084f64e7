#include "NumList.h"

#include <algorithm>
#include <cstring>
#include <utility>



NumList::NumList()
{
    for (Slot& s : slots_) {
        s.Status = Empty;
        std::memset(s.Num, 0, sizeof s.Num);
        std::memset(s.TimeStamp, 0, sizeof s.TimeStamp);
        std::memset(s.Duration, 0, sizeof s.Duration);
    }
}

void NumList::setStatus(int slot, quint8 status)
{
    if (validSlot(slot))
        slots_[slot].Status = status;
}

void NumList::storeFixed(char* field, std::size_t width, QByteArrayView value)
{
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(value.size()), width);
    // An empty value may have no storage at all: nothing to copy then.
    if (n > 0)
        std::memcpy(field, value.data(), n);
    std::memset(field + n, ' ', width - n);
}

int NumList::firstWithStatus(quint8 status) const
{
    for (int j = 1; j <= Slots; ++j) {
        if (slots_[j].Status == status)
            return j;
    }
    return 0;
}

int NumList::countWithStatus(quint8 status) const
{
    int n = 0;
    for (int j = 1; j <= Slots; ++j)
        n += slots_[j].Status == status;
    return n;
}

int NumList::highestUsedSlot() const
{
    for (int j = Slots; j >= 1; --j) {
        if (slots_[j].Status != Empty)
            return j;
    }
    return 0;
}

void NumList::clear()
{
    for (int j = 1; j <= Slots; ++j) {
        slots_[j].Status = Empty;
        std::memset(slots_[j].Num, ' ', sizeof slots_[j].Num);
    }
    NextIdx = 1;
}

bool NumList::append(QByteArrayView number)
{
    // NextIdx may hold anything a caller set; start from a valid slot.
    int slot = validSlot(NextIdx) ? NextIdx : 1;
    for (int tried = 0; tried < Slots; ++tried) {
        if (!isActive(slot)) {
            Slot& s = slots_[slot];
            storeFixed(s.Num, NumWidth, number);
            s.Status = Waiting;
            // A reused slot must not show the previous ticket's call.
            std::memset(s.TimeStamp, 0, sizeof s.TimeStamp);
            std::memset(s.Duration, 0, sizeof s.Duration);
            NextIdx = static_cast<qint16>(nextSlot(slot));
            return true;
        }
        slot = nextSlot(slot);
    }
    return false;
}

void NumList::exchange(int a, int b)
{
    if (validSlot(a) && validSlot(b))
        std::swap(slots_[a], slots_[b]);
}
