#pragma once
#include <optional>

// What the day's ticket lists and the answer handlers read of the service
// configuration (service groups and secondary counter lists), at the moment an
// operation runs, so an edit in an open settings dialog counts at once.
//
// List entries are typed texts; a counter is named by an entry whose text reads
// as that whole number ("5" and "05" both name counter 5). An entry that does not
// read as a whole number names no counter.
class ServiceConfig {
public:
    virtual ~ServiceConfig() = default;

    // Whether the primary counter list of service key 1..20 names the counter.
    virtual bool primaryListNames(int key, int counter) const = 0;
    // The same over the secondary counter lists.
    virtual bool secondaryListNames(int key, int counter) const = 0;
    // Whether the counter list of direct group 1..7 names the counter.
    virtual bool directGroupNames(int group, int counter) const = 0;
    // The print key of direct group 1..7: its text with "00" put in front, read as
    // a whole number (an empty box gives 0). Empty when it does not read as one or
    // lies above 255.
    virtual std::optional<int> directGroupPrintKey(int group) const = 0;

    // "&Transfer direct": the next customer comes from the direct groups first.
    virtual bool transferDirect() const = 0;
    // "&Sort": a key list is sorted after a ticket was transferred into it.
    virtual bool sortAfterTransfer() const = 0;
    // "&3 DIGIT": sorting compares the three digits after the key digit, else all four.
    virtual bool sortThreeDigits() const = 0;
    // The lowest direct group whose list names the counter; 0 when none does.
    virtual int searchGroups(int counter) const = 0;
};
