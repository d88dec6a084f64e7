#pragma once
#include "NumList.h"

#include <QByteArray>
#include <QMap>

#include <array>
#include <vector>

class ServiceConfig;

// What a counter keypad's display should show and what was last sent to it.
struct KeypadTextRec {
    QByteArray NewText;
    QByteArray SentText;
};

// All tickets of the day: one list per service key 1..6 (tickets waiting for a
// counter) and one per counter keypad 1..15 (what the counter took, called and
// closed), the day's running number and the keypads' display texts.
//
// A key outside 1..6 or a counter outside 1..15 names no list: searches give 0,
// tests give 0, appends and moves change nothing, and such a counter counts busy.
class DayLists {
public:
    static constexpr int Keys = 6;
    static constexpr int Counters = 15;
    static constexpr int ConfiguredKeys = 20; // keys that have counter lists
    static constexpr int DirectGroups = 7;

    DayLists();

    // The list of a key or counter; nullptr when the number names no list.
    NumList* keyList(int key);
    const NumList* keyList(int key) const;
    NumList* counterList(int counter);
    const NumList* counterList(int counter) const;

    // The day clear of every list (numbers blank, states empty, next slot 1).
    void clearLists();

    int FirstWaitingAtCounter(int counter) const;
    int FirstWaitingInKey(int key) const;
    int FindActiveTicket(int counter, QByteArrayView number) const;
    int FindBusySlot(int counter) const;
    int KeyHasWaiting(int key) const;
    int PrimaryKeysWaiting(int counter, const ServiceConfig& config) const;
    int SecondKeysWaiting(int counter, const ServiceConfig& config) const;
    void CloseCalledTickets(int counter);

    // Appends a waiting ticket. False when nothing was stored: no such list, or
    // every slot of the list holds an active ticket.
    bool AddTicketToKey(int key, QByteArrayView number);
    bool AddTicketToCounter(int counter, QByteArrayView number);

    int MoveTicketToCounter(int key, int counter);
    int MoveTicketToCounter2(int key, int counter) { return MoveTicketToCounter(key, counter); }
    int PullFromDirectGroups(int counter, const ServiceConfig& config);
    int PullFromPrimaryGroups(int counter, const ServiceConfig& config);
    int PullFromSecondGroups(int counter, const ServiceConfig& config);
    void SortKeyList(int key, const ServiceConfig& config);

    // A ticket being printed: its slot holds the issued number but is not waiting
    // yet. Taken together with the number, so that a ticket issued inside this one's
    // printing takes another slot; given back when the ticket is queued or fails.
    void takePrintingSlot(int key, int slot, const QByteArray& number);
    void releasePrintingSlot(int key, int slot, const QByteArray& number);
    bool isPrintingSlot(int key, int slot) const;
    // The highest slot of the key's list held by a ticket being printed; 0 when none.
    int highestPrintingSlot(int key) const;
    // The status a save writes: a ticket being printed counts as waiting, since its
    // number is issued whatever moment the program ends.
    quint8 savedKeyStatus(int key, int slot) const;

    // Indexed 1..6 and 1..15; element 0 is unused.
    std::vector<NumList> KeyNums;
    std::vector<NumList> TableNums;
    qint16 NextNumber = 1;
    std::vector<KeypadTextRec> KeypadText;

private:
    // Per key: slot -> number of the ticket being printed there.
    std::array<QMap<int, QByteArray>, Keys + 1> printing_;

    using ListNames = bool (ServiceConfig::*)(int key, int counter) const;
    int keysWaiting(int counter, const ServiceConfig& config, ListNames names) const;
    int pullFromKeys(int counter, const ServiceConfig& config, ListNames names);
};
