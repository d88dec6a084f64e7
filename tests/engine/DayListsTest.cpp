/*
 * Checks the ticket-list rules of DayLists. Tickets are appended to a key's or a counter's list at
 * its NextIdx, pulled from key lists to an idle counter through the groups a FakeServiceConfig
 * names, then searched, closed and sorted. Each test builds lists with the Lists helper, which
 * starts from clearLists and writes a number and a status into chosen slots. It then checks slot
 * contents and the counts or slot numbers the calls return. Key 0, keys above 6 and counter 16
 * have no list, and calls on them must change nothing.
 */
#include "DayLists.h"
#include "FakeServiceConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Day lists as after the start-up clear, with tickets placed in given slots.
struct Lists {
    // Clearing gives every slot space-filled numbers before the chosen tickets are written.
    Lists() { d.clearLists(); }
    void put(NumList& list, int slot, const char* num, quint8 status)
    {
        list.setNum(slot, num);
        list.setStatus(slot, status);
    }
    void key(int k, int slot, const char* num, quint8 status = NumList::Waiting) { put(d.KeyNums[k], slot, num, status); }
    void counter(int c, int slot, const char* num, quint8 status) { put(d.TableNums[c], slot, num, status); }
    DayLists d;
};

// Each slot is shown as its number followed by a status digit; for example, 1001 waiting gives
// "10011". The trim drops the last space.
QByteArray numsOf(const NumList& list, std::initializer_list<int> which)
{
    QByteArray out;
    for (int s : which)
        out += list.num(s) + char('0' + list.status(s)) + ' ';
    return out.trimmed();
}

} // namespace

TEST(DayLists, PullsTakeTheFirstSourceInOrder)
{
    enum Pull { Primary, Secondary, Direct };
    struct Case {
        const char* what;
        std::function<void(FakeServiceConfig&, Lists&)> setup;
        Pull pull;
        int counter;
        const char* moved; // number that reaches the counter, "" for none
    };
    const std::vector<Case> cases = {
        {"lowest waiting slot of the named key",
         [](auto& c, auto& l) { c.primary = {{2, {3}}, {1, {3}}}; l.key(2, 7, "2007"); l.key(2, 12, "2012"); },
         Primary, 3, "2007"},
        {"lowest key wins over a later one",
         [](auto& c, auto& l) { c.primary = {{2, {3}}, {1, {3}}}; l.key(2, 7, "2007"); l.key(2, 12, "2012"); l.key(1, 40, "1040"); },
         Primary, 3, "1040"},
        {"counter holding a called ticket takes nothing",
         [](auto& c, auto& l) { c.primary = {{2, {3}}}; l.key(2, 7, "2007"); l.counter(3, 5, "1001", NumList::Called); },
         Primary, 3, ""},
        {"counter holding a transferred-in waiting ticket takes nothing",
         [](auto& c, auto& l) { c.primary = {{2, {3}}}; l.key(2, 7, "2007"); l.counter(3, 5, "1001", NumList::Waiting); },
         Primary, 3, ""},
        {"status 2 counts busy too",
         [](auto& c, auto& l) { c.primary = {{2, {3}}}; l.key(2, 7, "2007"); l.counter(3, 5, "1001", 2); },
         Primary, 3, ""},
        {"closed tickets leave the counter idle",
         [](auto& c, auto& l) { c.primary = {{2, {3}}}; l.key(2, 7, "2007"); l.counter(3, 5, "1001", NumList::Closed); },
         Primary, 3, "2007"},
        {"counter 16 has no list and never takes one",
         [](auto& c, auto& l) { c.primary = {{2, {16}}}; l.key(2, 7, "2007"); },
         Primary, 16, ""},
        {"keys above 6 have no list",
         [](auto& c, auto&) { c.primary = {{9, {3}}}; },
         Primary, 3, ""},
        {"taken tickets of a key are not waiting",
         [](auto& c, auto& l) { c.primary = {{2, {3}}}; l.key(2, 7, "2007", NumList::Closed); },
         Primary, 3, ""},
        {"secondary lists",
         [](auto& c, auto& l) { c.secondary = {{5, {3}}}; c.primary = {{2, {3}}}; l.key(5, 1, "5001"); l.key(2, 1, "2001"); },
         Secondary, 3, "5001"},
        {"direct group with the lower number wins",
         [](auto& c, auto& l) {
             // Direct groups 2 and 5 both serve counter 3. Group 2 prints on key 4 and group 5 on
             // key 2, so the lower group, 2, supplies 4003 from key 4.
             c.direct = {{2, {3}}, {5, {3}}}; c.printKey = {{2, 4}, {5, 2}};
             l.key(4, 3, "4003"); l.key(2, 1, "2001");
         },
         Direct, 3, "4003"},
        {"a print key without a list gives way to the next group",
         [](auto& c, auto& l) {
             // Print key 9 has no list, so group 2 yields nothing and group 5's key 2 supplies
             // 2001.
             c.direct = {{2, {3}}, {5, {3}}}; c.printKey = {{2, 9}, {5, 2}};
             l.key(4, 3, "4003"); l.key(2, 1, "2001");
         },
         Direct, 3, "2001"},
        {"an unreadable print key gives way to the next group",
         [](auto& c, auto& l) {
             // With no print key known for group 2, that group is passed over in the same way.
             c.direct = {{2, {3}}, {5, {3}}}; c.printKey = {{2, std::nullopt}, {5, 2}};
             l.key(4, 3, "4003"); l.key(2, 1, "2001");
         },
         Direct, 3, "2001"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        FakeServiceConfig config;
        Lists l;
        tc.setup(config, l);
        // The busy slot is recorded first, so a case that moves nothing can show the counter
        // unchanged.
        const int busyBefore = l.d.FindBusySlot(tc.counter);
        int moved = 0;
        switch (tc.pull) {
        case Primary: moved = l.d.PullFromPrimaryGroups(tc.counter, config); break;
        case Secondary: moved = l.d.PullFromSecondGroups(tc.counter, config); break;
        case Direct: moved = l.d.PullFromDirectGroups(tc.counter, config); break;
        }
        const QByteArray expected = tc.moved;
        // A pull returns 1 when it moves a ticket and 0 when it moves none.
        EXPECT_EQ(moved, expected.isEmpty() ? 0 : 1);
        if (expected.isEmpty()) {
            EXPECT_EQ(l.d.FindBusySlot(tc.counter), busyBefore);
            continue;
        }
        // Appended at the counter's next slot as waiting; the key's slot is taken.
        const NumList& counter = l.d.TableNums[tc.counter];
        // FindActiveTicket gives the counter slot holding that number, or 0 when there is none.
        const int at = l.d.FindActiveTicket(tc.counter, expected);
        ASSERT_NE(at, 0);
        EXPECT_EQ(counter.status(at), NumList::Waiting);
        EXPECT_EQ(counter.NextIdx, at + 1);
        // In these cases the first digit of a number is the key that issued it; for example, 4003
        // came from key 4.
        const int key = expected[0] - '0';
        for (int j = 1; j <= NumList::Slots; ++j) {
            if (l.d.KeyNums[key].num(j) == expected) {
                // Every slot of the source key holding that number must now be closed.
                EXPECT_EQ(l.d.KeyNums[key].status(j), NumList::Closed);
            }
        }
    }
}

TEST(DayLists, WaitingTestsFollowTheListsAndSkipDirectGroups)
{
    FakeServiceConfig config;
    Lists l;
    // Counter 3 pulls from key 1 in the primary groups and from key 3 in the secondary groups,
    // counter 4 from key 2, and counter 5 only through direct group 1 with print key 6.
    config.primary = {{1, {3}}, {2, {4}}};
    config.secondary = {{3, {3}}};
    config.direct = {{1, {5}}};
    config.printKey = {{1, 6}};
    l.key(2, 9, "2009");
    l.key(6, 1, "6001");
    // Key 1 holds nothing, so counter 3 sees 0; key 2 holds 2009, so counter 4 sees 1.
    EXPECT_EQ(l.d.PrimaryKeysWaiting(3, config), 0);
    EXPECT_EQ(l.d.PrimaryKeysWaiting(4, config), 1);
    EXPECT_EQ(l.d.SecondKeysWaiting(3, config), 0);
    l.key(3, 2, "3002");
    EXPECT_EQ(l.d.SecondKeysWaiting(3, config), 1);
    EXPECT_EQ(l.d.PrimaryKeysWaiting(5, config), 0); // direct groups are not part of the tests
}

TEST(DayLists, FindActiveTicketSkipsClosedSlots)
{
    // Slots 4 and 9 of counter 3 hold the same number; the lowest slot that is not closed wins,
    // and 0 comes back when both are closed.
    struct Case { quint8 slot4, slot9; int expected; };
    const Case cases[] = {{NumList::Closed, NumList::Called, 9},
                          {NumList::Closed, NumList::Closed, 0},
                          {NumList::Waiting, NumList::Called, 4}};
    for (const Case& c : cases) {
        Lists l;
        l.counter(3, 4, "2005", c.slot4);
        l.counter(3, 9, "2005", c.slot9);
        EXPECT_EQ(l.d.FindActiveTicket(3, "2005"), c.expected);
        EXPECT_EQ(l.d.FindActiveTicket(3, "2006"), 0);
        // Counter 16 has no list, so the answer is always 0.
        EXPECT_EQ(l.d.FindActiveTicket(16, "2005"), 0);
    }
}

TEST(DayLists, CloseCalledTicketsClosesOnlyCalledOnes)
{
    Lists l;
    const quint8 states[] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i)
        l.counter(2, i + 1, "1001", states[i]);
    l.d.TableNums[2].setDuration(3, "0042");
    l.d.CloseCalledTickets(2);
    // Statuses 2 and 3 become 4 (closed); 0, 1 and 4 stay as they were, and the duration is left
    // alone.
    const quint8 expected[] = {0, 1, 4, 4, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(l.d.TableNums[2].status(i + 1), expected[i]) << i;
    EXPECT_EQ(l.d.TableNums[2].duration(3), "0042");
    l.d.CloseCalledTickets(16); // no list, nothing to do
}

TEST(DayLists, SortOrdersWaitingTicketsOnly)
{
    struct Case {
        const char* what;
        bool threeDigits;
        std::vector<std::pair<const char*, quint8>> tickets;
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        {"four digits", false, {{"2010", 1}, {"2003", 1}, {"6001", 1}}, {"2003", "2010", "6001"}},
        {"three digits ignore the key digit", true, {{"2010", 1}, {"2003", 1}, {"6001", 1}}, {"6001", "2003", "2010"}},
        {"a taken slot keeps its place", false,
         {{"2010", 1}, {"1999", 4}, {"2003", 1}, {"6001", 1}}, {"2003", "1999", "2010", "6001"}},
        {"a value of 0 never moves", true, {{"2010", 1}, {"3000", 1}, {"2003", 1}}, {"2003", "3000", "2010"}},
        {"an unreadable number stays, the rest still sorts", false,
         {{"2010", 1}, {"20A3", 1}, {"2003", 1}, {"1005", 1}}, {"1005", "20A3", "2003", "2010"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServiceConfig config;
        // With threeDigits set, only the last three digits are compared.
        config.threeDigits = c.threeDigits;
        Lists l;
        for (size_t i = 0; i < c.tickets.size(); ++i)
            l.key(2, int(i) + 1, c.tickets[i].first, c.tickets[i].second);
        // Only waiting slots change places. With three digits, 6001, 2003 and 2010 order as 001,
        // 003, 010. A closed 1999, a 3000 that counts as 0, and the unreadable 20A3 each keep slot
        // 2.
        l.d.SortKeyList(2, config);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(l.d.KeyNums[2].num(int(i) + 1), QByteArray(c.expected[i])) << i;
    }
}

TEST(DayLists, SortMovesTheWholeSlot)
{
    FakeServiceConfig config;
    Lists l;
    l.key(1, 1, "1009");
    l.key(1, 2, "1002");
    l.d.KeyNums[1].setTimeStamp(2, "stamp of 1002");
    l.d.KeyNums[1].setDuration(2, "0007");
    l.d.SortKeyList(1, config);
    EXPECT_EQ(l.d.KeyNums[1].num(1), "1002");
    // Slot 1 now holds 1002's time stamp, padded with spaces to 20 characters, and its duration.
    EXPECT_EQ(l.d.KeyNums[1].timeStamp(1), "stamp of 1002       ");
    EXPECT_EQ(l.d.KeyNums[1].duration(1), "0007");
    // Key 7 has no list; sorting it must change nothing.
    l.d.SortKeyList(7, config); // no list
}

TEST(DayLists, AppendWrapsAndNeverOverwritesAnActiveTicket)
{
    Lists l;
    NumList& key = l.d.KeyNums[1];
    // Slot 999 is the last one: the append fills it and NextIdx wraps to 1.
    key.NextIdx = 999;
    ASSERT_TRUE(l.d.AddTicketToKey(1, "1999"));
    EXPECT_EQ(key.status(999), NumList::Waiting);
    EXPECT_EQ(key.NextIdx, 1);

    // Slot 1 still waits: the next append goes past it to the first free slot.
    l.key(1, 1, "1001");
    l.key(1, 2, "1002", NumList::Called);
    // Slot 1 is waiting and slot 2 is called, so both are active; 1100 goes to slot 3 and NextIdx
    // becomes 4.
    ASSERT_TRUE(l.d.AddTicketToKey(1, "1100"));
    EXPECT_EQ(numsOf(key, {1, 2, 3}), "10011 10023 11001");
    EXPECT_EQ(key.NextIdx, 4);

    // A list whose every slot is active stores nothing and says so.
    for (int j = 1; j <= NumList::Slots; ++j)
        key.setStatus(j, NumList::Waiting);
    // With all slots waiting, the append must fail and leave both slot 500 and NextIdx as they
    // were.
    key.NextIdx = 500;
    const QByteArray before = key.num(500);
    EXPECT_FALSE(l.d.AddTicketToKey(1, "1500"));
    EXPECT_EQ(key.num(500), before);
    EXPECT_EQ(key.NextIdx, 500);

    // No list: nothing stored anywhere.
    EXPECT_FALSE(l.d.AddTicketToKey(0, "0001"));
    EXPECT_FALSE(l.d.AddTicketToKey(7, "7001"));
    EXPECT_FALSE(l.d.AddTicketToCounter(16, "1001"));
}

TEST(DayLists, AppendToAReusedSlotClearsTheOldCall)
{
    Lists l;
    NumList& counter = l.d.TableNums[4];
    // Reusing a closed slot resets its old call time and duration to NUL bytes, as in a slot that
    // was never written.
    l.counter(4, 1, "1001", NumList::Closed);
    counter.setTimeStamp(1, "09:15:02    13/05/14");
    counter.setDuration(1, "0120");
    ASSERT_TRUE(l.d.AddTicketToCounter(4, "2002"));
    EXPECT_EQ(counter.num(1), "2002");
    EXPECT_EQ(counter.timeStamp(1), QByteArray(20, '\0'));
    EXPECT_EQ(counter.duration(1), QByteArray(4, '\0'));
}

TEST(DayLists, FieldsCutAndPadToTheirWidth)
{
    NumList list;
    // setNum pads short numbers with spaces and cuts long ones to 4 characters. clear() sets
    // numbers to spaces but leaves call times untouched.
    EXPECT_EQ(list.num(1), QByteArray(4, '\0')); // nothing stored yet
    list.setNum(1, "12");
    EXPECT_EQ(list.num(1), "12  ");
    list.setNum(1, "123456");
    EXPECT_EQ(list.num(1), "1234");
    list.setDuration(1, "5");
    EXPECT_EQ(list.duration(1), "5   ");
    list.setTimeStamp(1, "x");
    list.clear();
    EXPECT_EQ(list.num(1), "    ");
    EXPECT_EQ(list.timeStamp(1), "x" + QByteArray(19, ' ')); // the clear leaves call times
}
