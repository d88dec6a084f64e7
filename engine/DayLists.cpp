#include "DayLists.h"

#include "ServiceConfig.h"
#include "WholeNumber.h"

#include <array>
#include <utility>

DayLists::DayLists()
    : KeyNums(Keys + 1), TableNums(Counters + 1), KeypadText(Counters + 1)
{
}

NumList* DayLists::keyList(int key)
{
    return key >= 1 && key <= Keys ? &KeyNums[key] : nullptr;
}

const NumList* DayLists::keyList(int key) const
{
    return key >= 1 && key <= Keys ? &KeyNums[key] : nullptr;
}

NumList* DayLists::counterList(int counter)
{
    return counter >= 1 && counter <= Counters ? &TableNums[counter] : nullptr;
}

const NumList* DayLists::counterList(int counter) const
{
    return counter >= 1 && counter <= Counters ? &TableNums[counter] : nullptr;
}

void DayLists::clearLists()
{
    for (int c = 1; c <= Counters; ++c)
        TableNums[c].clear();
    for (int k = 1; k <= Keys; ++k)
        KeyNums[k].clear();
}

void DayLists::takePrintingSlot(int key, int slot, const QByteArray& number)
{
    if (keyList(key))
        printing_[key].insert(slot, number);
}

void DayLists::releasePrintingSlot(int key, int slot, const QByteArray& number)
{
    // A day reset meanwhile may have let another ticket take the slot: only this
    // ticket's own mark goes.
    if (keyList(key) && printing_[key].value(slot) == number)
        printing_[key].remove(slot);
}

bool DayLists::isPrintingSlot(int key, int slot) const
{
    return keyList(key) && printing_[key].contains(slot);
}

int DayLists::highestPrintingSlot(int key) const
{
    return keyList(key) && !printing_[key].isEmpty() ? printing_[key].lastKey() : 0;
}

quint8 DayLists::savedKeyStatus(int key, int slot) const
{
    const NumList* list = keyList(key);
    if (!list)
        return NumList::Empty;
    const quint8 status = list->status(slot);
    if (list->isActive(slot) || printing_[key].isEmpty())
        return status;
    // Only while the slot still holds that ticket's number (a day reset clears it).
    const auto it = printing_[key].constFind(slot);
    return it != printing_[key].cend() && list->num(slot) == *it ? NumList::Waiting : status;
}

int DayLists::FirstWaitingAtCounter(int counter) const
{
    const NumList* list = counterList(counter);
    return list ? list->firstWithStatus(NumList::Waiting) : 0;
}

int DayLists::FirstWaitingInKey(int key) const
{
    const NumList* list = keyList(key);
    return list ? list->firstWithStatus(NumList::Waiting) : 0;
}

int DayLists::FindActiveTicket(int counter, QByteArrayView number) const
{
    const NumList* list = counterList(counter);
    if (!list)
        return 0;
    for (int j = 1; j <= NumList::Slots; ++j) {
        if (list->status(j) != NumList::Closed
            && QByteArrayView(list->numData(j), NumList::NumWidth) == number)
            return j;
    }
    return 0;
}

int DayLists::FindBusySlot(int counter) const
{
    const NumList* list = counterList(counter);
    if (!list)
        return 1; // a counter without a list never takes a ticket
    for (int j = 1; j <= NumList::Slots; ++j) {
        if (list->isActive(j))
            return j;
    }
    return 0;
}

int DayLists::KeyHasWaiting(int key) const
{
    return FirstWaitingInKey(key) != 0 ? 1 : 0;
}

int DayLists::PrimaryKeysWaiting(int counter, const ServiceConfig& config) const
{
    return keysWaiting(counter, config, &ServiceConfig::primaryListNames);
}

int DayLists::SecondKeysWaiting(int counter, const ServiceConfig& config) const
{
    return keysWaiting(counter, config, &ServiceConfig::secondaryListNames);
}

int DayLists::keysWaiting(int counter, const ServiceConfig& config, ListNames names) const
{
    for (int k = 1; k <= ConfiguredKeys; ++k) {
        if ((config.*names)(k, counter) && KeyHasWaiting(k))
            return 1;
    }
    return 0;
}

void DayLists::CloseCalledTickets(int counter)
{
    NumList* list = counterList(counter);
    if (!list)
        return;
    for (int j = 1; j <= NumList::Slots; ++j) {
        const quint8 s = list->status(j);
        if (s == 2 || s == NumList::Called)
            list->setStatus(j, NumList::Closed);
    }
}

bool DayLists::AddTicketToKey(int key, QByteArrayView number)
{
    NumList* list = keyList(key);
    return list && list->append(number);
}

bool DayLists::AddTicketToCounter(int counter, QByteArrayView number)
{
    NumList* list = counterList(counter);
    return list && list->append(number);
}

int DayLists::MoveTicketToCounter(int key, int counter)
{
    if (FindBusySlot(counter) != 0)
        return 0;
    const int j = FirstWaitingInKey(key);
    if (j == 0)
        return 0;
    NumList& from = KeyNums[key];
    // The counter is idle, so its list has a free slot: the append cannot fail.
    if (!TableNums[counter].append(QByteArrayView(from.numData(j), NumList::NumWidth)))
        return 0;
    from.setStatus(j, NumList::Closed);
    return 1;
}

int DayLists::PullFromDirectGroups(int counter, const ServiceConfig& config)
{
    int moved = 0;
    for (int g = 1; g <= DirectGroups; ++g) {
        if (!config.directGroupNames(g, counter))
            continue;
        // An unreadable print key supplies nothing; later groups still count.
        if (const std::optional<int> key = config.directGroupPrintKey(g))
            moved |= MoveTicketToCounter(*key, counter);
    }
    return moved;
}

int DayLists::PullFromPrimaryGroups(int counter, const ServiceConfig& config)
{
    return pullFromKeys(counter, config, &ServiceConfig::primaryListNames);
}

int DayLists::PullFromSecondGroups(int counter, const ServiceConfig& config)
{
    return pullFromKeys(counter, config, &ServiceConfig::secondaryListNames);
}

int DayLists::pullFromKeys(int counter, const ServiceConfig& config, ListNames names)
{
    // Every named key is tried: once one moved a ticket the counter is busy and
    // the later ones move nothing, so the lowest key with a waiting ticket wins.
    int moved = 0;
    for (int k = 1; k <= ConfiguredKeys; ++k) {
        if ((config.*names)(k, counter))
            moved |= MoveTicketToCounter(k, counter);
    }
    return moved;
}

void DayLists::SortKeyList(int key, const ServiceConfig& config)
{
    NumList* list = keyList(key);
    if (!list)
        return;
    const bool threeDigits = config.sortThreeDigits();
    // The compared value of a slot: "0" put in front of its digits. A value of 0,
    // or a number that does not read as one, is never exchanged.
    auto value = [&](int slot) {
        QByteArray text = "0" + QByteArray(list->numData(slot) + (threeDigits ? 1 : 0),
                                           threeDigits ? 3 : 4);
        return readWholeNumber(text).value_or(0);
    };
    // Each slot's value is read once: the exchanges move the values with the slots.
    std::array<int, NumList::Slots + 1> values{};
    for (int i = 1; i <= NumList::Slots; ++i)
        values[i] = list->status(i) == NumList::Waiting ? value(i) : 0;
    for (int i = 1; i <= NumList::Slots - 1; ++i) {
        if (list->status(i) != NumList::Waiting)
            continue;
        for (int j = i + 1; j <= NumList::Slots; ++j) {
            if (list->status(j) != NumList::Waiting)
                continue;
            const int a = values[i];
            const int b = values[j];
            if (a > b && a != 0 && b != 0) {
                list->exchange(i, j);
                std::swap(values[i], values[j]);
            }
        }
    }
}
