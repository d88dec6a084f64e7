#pragma once
#include <QByteArray>

#include <optional>

// What the counter answer handlers read of the settings beyond the service lists:
// the counters' floors and the direct groups' transfer boxes, at the moment a
// handler runs, so an edit in an open settings dialog counts at once.
class CounterSettings {
public:
    virtual ~CounterSettings() = default;

    // The floor text of the counter, unchanged; nullopt for a counter without a
    // floor box (outside 1..44).
    virtual std::optional<QByteArray> floorText(int counter) const = 0;
    // The counter that transfer target 1..7 stands for: its box with "00" put in
    // front, read as a whole number (an empty box gives 0). nullopt when it does
    // not read as one.
    virtual std::optional<int> transferTargetCounter(int target) const = 0;
    // The key that a ticket transferred into direct group 1..7 is added to, read the
    // same way; 0 stands for the group's print key.
    virtual std::optional<int> keyMapOfGroup(int group) const = 0;
};
