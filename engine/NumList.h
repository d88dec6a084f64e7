#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <array>
#include <optional>

// One list of the day's tickets: 999 slots, numbered 1 to 999, and the slot that
// the next append writes. Text fields have a fixed width: a stored value is cut
// when longer and padded with blanks when shorter.
class NumList {
public:
    static constexpr int Slots = 999;
    static constexpr int NumWidth = 4;
    static constexpr int TimeStampWidth = 20;
    static constexpr int DurationWidth = 4;

    // Status values.
    static constexpr quint8 Empty = 0;
    static constexpr quint8 Waiting = 1;
    static constexpr quint8 Called = 3;
    static constexpr quint8 Closed = 4;

    // Before anything is stored every text character is code 0.
    NumList();

    static bool validSlot(int slot) { return slot >= 1 && slot <= Slots; }
    // The slot after this one: after the last comes the first again.
    static int nextSlot(int slot) { return slot >= Slots ? 1 : slot + 1; }

    // Slot accessors take 1..999; other slot numbers read as an empty slot and
    // are not written.
    quint8 status(int slot) const { return validSlot(slot) ? slots_[slot].Status : Empty; }
    void setStatus(int slot, quint8 status);
    QByteArray num(int slot) const { return field(slot, &Slot::Num); }
    void setNum(int slot, QByteArrayView value) { setField(slot, &Slot::Num, value); }
    QByteArray timeStamp(int slot) const { return field(slot, &Slot::TimeStamp); }
    void setTimeStamp(int slot, QByteArrayView value) { setField(slot, &Slot::TimeStamp, value); }
    QByteArray duration(int slot) const { return field(slot, &Slot::Duration); }
    void setDuration(int slot, QByteArrayView value) { setField(slot, &Slot::Duration, value); }

    // Raw field bytes for the day file codec (slot 1..999).
    const char* numData(int slot) const { return slots_[slot].Num; }
    const char* timeData(int slot) const { return slots_[slot].TimeStamp; }
    const char* durationData(int slot) const { return slots_[slot].Duration; }

    // Active: waiting, called or any status but empty and closed.
    bool isActive(int slot) const
    {
        const quint8 s = status(slot);
        return s != Empty && s != Closed;
    }
    // The lowest slot with this status; 0 when none.
    int firstWithStatus(quint8 status) const;
    int countWithStatus(quint8 status) const;
    // The highest slot whose status is not empty; 0 when none.
    int highestUsedSlot() const;

    // The day clear: every Num blank, every Status 0, NextIdx 1. Call times and
    // durations stay.
    void clear();

    // Stores the number as waiting at NextIdx, or at the next slot after it that is
    // not active, and moves NextIdx past it. The new ticket's call time and duration
    // start empty. When every slot is active nothing is stored and it returns false.
    bool append(QByteArrayView number);

    // Exchanges two slots completely (number, status, call time, duration).
    void exchange(int a, int b);

    qint16 NextIdx = 1;

private:
    struct Slot {
        quint8 Status;
        char Num[NumWidth];
        char TimeStamp[TimeStampWidth];
        char Duration[DurationWidth];
    };
    std::array<Slot, Slots + 1> slots_; // slot 0 unused: slot numbers are 1-based

    template <std::size_t Width>
    QByteArray field(int slot, char (Slot::*f)[Width]) const
    {
        return validSlot(slot) ? QByteArray(slots_[slot].*f, Width) : QByteArray(Width, '\0');
    }
    template <std::size_t Width>
    void setField(int slot, char (Slot::*f)[Width], QByteArrayView value)
    {
        if (validSlot(slot))
            storeFixed(slots_[slot].*f, Width, value);
    }
    // Cut when longer, blanks on the right when shorter.
    static void storeFixed(char* field, std::size_t width, QByteArrayView value);
};
