#pragma once
// The counter answer handlers on the simulated bus and clock, with the service
// configuration, the floors and the voice announcements as plain fakes.
#include "CallAnnouncer.h"
#include "CounterSettings.h"
#include "DayLists.h"
#include "Dispatcher.h"
#include "FakeServiceConfig.h"
#include "LinkState.h"
#include "SerialLink.h"
#include "ServiceHoursStore.h"
#include "SimBus.h"
#include "Tavomsg.h"
#include "WholeNumber.h"
#include "mTime.h"

#include <QTemporaryDir>

#include <map>

// Floors and the direct groups' boxes as typed texts, read as the stores read them.
class FakeCounterSettings : public CounterSettings {
public:
    std::optional<QByteArray> floorText(int counter) const override
    {
        if (counter < 1 || counter > 44)
            return std::nullopt;
        const auto it = floors.find(counter);
        return it == floors.end() ? QByteArray() : it->second;
    }
    std::optional<int> transferTargetCounter(int target) const override { return box(txtTable, target); }
    std::optional<int> keyMapOfGroup(int group) const override { return box(txtKeyMap, group); }

    std::map<int, QByteArray> floors, txtTable, txtKeyMap;

private:
    static std::optional<int> box(const std::map<int, QByteArray>& boxes, int i)
    {
        if (i < 1 || i > 7)
            return std::nullopt;
        const auto it = boxes.find(i);
        return readWholeNumberZeroPadded(it == boxes.end() ? QByteArray() : it->second);
    }
};

// Records what the handlers queue, as "chime <language> <text>" and "call <language> <text>".
class RecordingAnnouncer : public CallAnnouncer {
public:
    bool languageEnabled(int language) const override { return language >= 0 && language <= 2 && enabled[language]; }
    bool version2() const override { return version; }
    qint16 NextCount() const override { return nextCount; }
    void setNextCount(qint16 count) override { nextCount = count; }
    bool PlayFormatNewNotify(const QByteArray& text, quint8 language) override
    {
        queued.append("chime " + QByteArray::number(language) + ' ' + text);
        return accept;
    }
    bool PlayCallNewModify(const QByteArray& text, quint8 language) override
    {
        queued.append("call " + QByteArray::number(language) + ' ' + text);
        return accept;
    }

    bool enabled[3] = {true, true, true};
    bool version = true;
    qint16 nextCount = 0;
    bool accept = true;
    QList<QByteArray> queued;
};

// How many active slots of all lists hold the number.
inline int activeSlots(const DayLists& lists, QByteArrayView number)
{
    int n = 0;
    auto scan = [&](const NumList& list) {
        for (int s = 1; s <= NumList::Slots; ++s)
            n += list.isActive(s) && QByteArrayView(list.numData(s), NumList::NumWidth) == number;
    };
    for (int k = 1; k <= DayLists::Keys; ++k)
        scan(lists.KeyNums[std::size_t(k)]);
    for (int c = 1; c <= DayLists::Counters; ++c)
        scan(lists.TableNums[std::size_t(c)]);
    return n;
}

struct AnswerRig {
    SimPlatform sim;
    LinkState link;
    WindowState window;
    SerialLink serial{sim, link, window};
    Dispatcher dispatcher{link, window, serial};
    DayLists lists;
    FakeServiceConfig services;
    FakeCounterSettings settings;
    QTemporaryDir hoursDir;
    ServiceHoursStore hours{hoursDir.path(), [] { return nullptr; }};
    mTime time{sim.clock(), hours};
    RecordingAnnouncer voice;
    Tavomsg tavomsg{link, serial, lists, services, settings, time};
    SimBus bus{sim};

    AnswerRig()
    {
        serial.onFrame = [this] { dispatcher.DispatchTavoFrame(); };
        tavomsg.registerWith(dispatcher);
        tavomsg.setAnnouncer(&voice);
        lists.clearLists();
        serial.OpenComPort();
    }

    // A keypad's answer to its poll: dispatched to its handler at once.
    void answer(int address, const QByteArray& code, const QByteArray& data = "000000000")
    {
        link.PollAddr = address;
        sim.simSerial().deliver(BuildTavoFrame(address, code, data));
    }
    // The data field of an answer carrying a ticket number (and a sub-code or target).
    static QByteArray withNumber(const QByteArray& number, const QByteArray& head = "0000")
    {
        return head + "0" + number;
    }

    void put(NumList& list, int slot, const QByteArray& num, quint8 status)
    {
        list.setNum(slot, num);
        list.setStatus(slot, status);
    }
};
