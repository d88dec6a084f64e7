#include "AnswerRig.h"
#include "DayFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Frames = QList<QByteArray>;

QByteArray reply(int address, const QByteArray& code, const QByteArray& data = "0000")
{
    return BuildTavoFrame(address, code, data);
}
QByteArray display(int address, const QByteArray& text) { return DisplayTextFrame(address, text); }

struct Answers : ::testing::Test, AnswerRig {
    // The frames the console wrote since the last call.
    Frames sentNow()
    {
        Frames out;
        for (qsizetype i = seen_; i < bus.sent.size(); ++i)
            out.append(bus.sent[i].frame);
        seen_ = bus.sent.size();
        return out;
    }
    QByteArray snapshot() const { return DayFile::encode(lists, KeyLocks{}, QDate(2026, 12, 14)); }

private:
    qsizetype seen_ = 0;
};

} // namespace

TEST(MainBoardData, FloorCharacterCounterAndNumber)
{
    struct Case {
        QByteArray floor;
        int counter;
        QByteArray expected;
    } const cases[] = {
        {" 1", 3, "1F32005"}, {"1", 3, "1F32005"}, {"10", 3, "0F32005"}, {"12", 3, "2F32005"},
        {"", 3, "AF32005"},   {"0", 3, "AF32005"}, {"00", 3, "AF32005"}, {"  ", 3, "AF32005"},
        {"123", 3, "3F32005"}, {" 2", 12, "2122005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tavomsg::MainBoardData(c.floor, c.counter, "2005"), c.expected) << "floor '" << c.floor.constData() << "'";
    EXPECT_EQ(Tavomsg::CounterField(3), " 3");
    EXPECT_EQ(Tavomsg::CounterField(12), "12");
}

TEST_F(Answers, IdleShowsTheWaitingGlyphOnceAndClosesCalledTickets)
{
    services.primary = {{2, {3}}};
    lists.AddTicketToKey(2, "2005");
    put(lists.TableNums[3], 4, "1001", NumList::Called);
    lists.TableNums[3].setDuration(4, "0042");

    answer(3, "00");
    EXPECT_EQ(sentNow(), (Frames{reply(3, "E0"), display(3, QByteArray("\x1A   "))}));
    EXPECT_TRUE(link.AckFlag);
    EXPECT_EQ(lists.TableNums[3].status(4), NumList::Closed);
    EXPECT_EQ(lists.TableNums[3].duration(4), "0042") << "idle closes without a duration";

    answer(3, "00");
    EXPECT_EQ(sentNow(), Frames{reply(3, "E0")}) << "an unchanged text is not sent again";

    // Nothing waits any more: the idle glyph, once.
    lists.KeyNums[2].setStatus(1, NumList::Closed);
    answer(3, "00");
    EXPECT_EQ(sentNow(), (Frames{reply(3, "E1"), display(3, QByteArray("\x1B   "))}));
}

TEST_F(Answers, IdleWaitingTestTable)
{
    struct Case {
        const char* what;
        std::function<void(Answers&)> setup;
        QByteArray code;
    };
    const std::vector<Case> cases = {
        {"own waiting ticket in slot 300",
         [](Answers& t) { t.put(t.lists.TableNums[3], 300, "2001", NumList::Waiting); }, "E0"},
        {"secondary list names the counter",
         [](Answers& t) { t.services.secondary = {{4, {3}}}; t.lists.AddTicketToKey(4, "4001"); }, "E0"},
        {"only a direct group names it: does not count",
         [](Answers& t) { t.services.direct = {{1, {3}}}; t.services.printKey[1] = 4; t.lists.AddTicketToKey(4, "4001"); }, "E1"},
        {"waiting in a key that names another counter",
         [](Answers& t) { t.services.primary = {{2, {5}}}; t.lists.AddTicketToKey(2, "2001"); }, "E1"},
        {"primary named but empty, secondary waiting",
         [](Answers& t) { t.services.primary = {{1, {3}}}; t.services.secondary = {{2, {3}}}; t.lists.AddTicketToKey(2, "2001"); }, "E0"},
    };
    for (const Case& c : cases) {
        lists = DayLists();
        lists.clearLists();
        services = FakeServiceConfig();
        c.setup(*this);
        sentNow();
        answer(3, "00");
        const Frames sent = sentNow();
        ASSERT_FALSE(sent.isEmpty()) << c.what;
        EXPECT_EQ(sent.front(), reply(3, c.code)) << c.what;
    }
}

TEST_F(Answers, NextCallsAndShowsOnTheBoardWithVersion2)
{
    services.primary = {{2, {3}}};
    settings.floors[3] = " 1";
    lists.AddTicketToKey(2, "2005");
    sim.simClock().nowMs = 5000;

    answer(3, "02");
    EXPECT_EQ(sentNow(), (Frames{reply(3, "E5", "2005"), display(3, "2005"), reply(252, "F5", "1F32005")}));
    EXPECT_EQ(voice.queued, (QList<QByteArray>{"chime 0  32005", "call 0  32005    1", "chime 2  32005",
                                               "call 2  32005    1", "chime 1  32005", "call 1  32005    1"}))
        << "languages in the order Vietnamese, English, Chinese";
    EXPECT_EQ(voice.nextCount, 0);
    EXPECT_TRUE(link.AckFlag);
    const NumList& own = lists.TableNums[3];
    ASSERT_EQ(own.num(1), "2005");
    EXPECT_EQ(own.status(1), NumList::Called);
    EXPECT_EQ(own.timeStamp(1), "09:00:05    14/12/26");
    EXPECT_EQ(lists.KeyNums[2].status(1), NumList::Closed);
}

TEST_F(Answers, WithoutVersion2EverySecondCallOverAllCountersIsShown)
{
    voice.version = false;
    voice.enabled[1] = voice.enabled[2] = false;
    services.primary = {{2, {3, 4}}};
    lists.AddTicketToKey(2, "2005");
    lists.AddTicketToKey(2, "2006");
    lists.AddTicketToKey(2, "2007");

    answer(3, "02");
    EXPECT_EQ(sentNow(), Frames{reply(3, "E5", "2005")});
    EXPECT_TRUE(voice.queued.isEmpty());
    EXPECT_EQ(voice.nextCount, 1);
    EXPECT_EQ(lists.TableNums[3].status(1), NumList::Called) << "the call is made all the same";

    answer(4, "02");
    EXPECT_EQ(sentNow(), (Frames{reply(4, "E5", "2006"), display(4, "2006"), reply(252, "F5", "AF42006")}));
    EXPECT_EQ(voice.queued, (QList<QByteArray>{"chime 0  42006", "call 0  42006   "}));
    EXPECT_EQ(voice.nextCount, 0);

    // The limit drops to 1 while the count is 1: that call is due at once.
    answer(3, "04", withNumber("2005"));
    answer(3, "02"); // 2007, count 1
    voice.queued.clear();
    sentNow();
    lists.AddTicketToKey(2, "2008");
    answer(4, "04", withNumber("2006"));
    voice.version = true;
    sentNow();
    answer(4, "02");
    EXPECT_EQ(sentNow().value(2), reply(252, "F5", "AF42008"));
}

TEST_F(Answers, NextWithoutATicketToCall)
{
    // A called ticket and services waiting: the pull moves nothing, so no reply at all.
    services.primary = {{2, {3}}};
    lists.AddTicketToKey(2, "2005");
    put(lists.TableNums[3], 1, "1001", NumList::Called);
    link.AckFlag = false;
    answer(3, "02");
    EXPECT_TRUE(sentNow().isEmpty());
    EXPECT_TRUE(link.AckFlag);
    EXPECT_EQ(lists.KeyNums[2].status(1), NumList::Waiting);

    // Nothing waits anywhere for counter 5: "E1", the lists unchanged, the flag left.
    const QByteArray before = snapshot();
    answer(5, "02");
    EXPECT_EQ(sentNow(), Frames{reply(5, "E1")});
    EXPECT_FALSE(link.AckFlag);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(voice.nextCount, 0);
}

TEST_F(Answers, NextPullsInOrderDirectPrimarySecondary)
{
    struct Case {
        const char* what;
        bool direct;
        QByteArray expected;
    } const cases[] = {{"direct on: the direct group's key first", true, "4001"},
                       {"direct off: the primary list", false, "1001"}};
    for (const Case& c : cases) {
        lists = DayLists();
        lists.clearLists();
        services.direct_ = c.direct;
        services.direct = {{1, {3}}};
        services.printKey[1] = 4;
        services.primary = {{1, {3}}};
        services.secondary = {{2, {3}}};
        lists.AddTicketToKey(4, "4001");
        lists.AddTicketToKey(1, "1001");
        lists.AddTicketToKey(2, "2001");
        answer(3, "02");
        EXPECT_EQ(sentNow().value(0), reply(3, "E5", c.expected)) << c.what;
    }
    // Only the secondary list has one.
    lists = DayLists();
    lists.clearLists();
    lists.AddTicketToKey(2, "2001");
    answer(3, "02");
    EXPECT_EQ(sentNow().value(0), reply(3, "E5", "2001"));
}

TEST_F(Answers, TransferTable)
{
    struct Case {
        const char* what;
        QByteArray target;
        std::function<void(Answers&)> setup;
        std::function<void(Answers&)> check;
    };
    // Closed at the sender and active in no list at all.
    const auto nowhere = [](Answers& t) { EXPECT_EQ(activeSlots(t.lists, "2005"), 0) << "queued nowhere"; };
    const std::vector<Case> cases = {
        {"direct off: appended as waiting to counter 5", "05", [](Answers&) {},
         [](Answers& t) {
             EXPECT_EQ(t.lists.TableNums[5].num(1), "2005");
             EXPECT_EQ(t.lists.TableNums[5].status(1), NumList::Waiting);
         }},
        {"direct on, target code 2 stands for counter 7 in group 3, no key map: the print key, unsorted", "02",
         [](Answers& t) {
             t.services.direct_ = true;
             t.services.sort = true;
             t.settings.txtTable[2] = "7";
             t.services.direct = {{3, {7}}};
             t.services.printKey[3] = 4;
             t.lists.AddTicketToKey(4, "4009");
         },
         [](Answers& t) {
             EXPECT_EQ(t.lists.KeyNums[4].num(1), "4009");
             EXPECT_EQ(t.lists.KeyNums[4].num(2), "2005") << "never sorted into the print key";
             EXPECT_EQ(t.lists.KeyNums[4].status(2), NumList::Waiting);
             EXPECT_EQ(t.lists.FirstWaitingAtCounter(7), 0);
         }},
        {"same with key map 3 and sort on: key 3, sorted", "02",
         [](Answers& t) {
             t.services.direct_ = true;
             t.services.sort = true;
             t.settings.txtTable[2] = "7";
             t.settings.txtKeyMap[3] = "3";
             t.services.direct = {{3, {7}}};
             t.lists.AddTicketToKey(3, "3009");
         },
         [](Answers& t) {
             EXPECT_EQ(t.lists.KeyNums[3].num(1), "2005") << "2005 sorted before 3009";
             EXPECT_EQ(t.lists.KeyNums[3].num(2), "3009");
         }},
        {"direct on, counter 12 in no direct group: appended to the counter", "0C",
         [](Answers& t) { t.services.direct_ = true; },
         [](Answers& t) { EXPECT_EQ(t.lists.TableNums[12].num(1), "2005"); }},
        {"direct on, target code 5 standing for counter 5 in no group: appended to it", "05",
         [](Answers& t) { t.services.direct_ = true; t.settings.txtTable[5] = "05"; },
         [](Answers& t) { EXPECT_EQ(t.lists.TableNums[5].num(1), "2005"); }},
        {"direct on, target code for an empty box: counter 0, queued nowhere", "01",
         [](Answers& t) { t.services.direct_ = true; }, nowhere},
        {"target 1F (counter 31), direct off: queued nowhere", "1F", [](Answers&) {}, nowhere},
        {"target that is not hex: queued nowhere", "Z5", [](Answers&) {}, nowhere},
        {"key map 9: a key without a list, queued nowhere", "07",
         [](Answers& t) {
             t.services.direct_ = true;
             t.settings.txtTable[7] = "12";
             t.settings.txtKeyMap[1] = "9";
             t.services.direct = {{1, {12}}};
         },
         nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lists = DayLists();
        lists.clearLists();
        services = FakeServiceConfig();
        settings = FakeCounterSettings();
        c.setup(*this);
        put(lists.TableNums[3], 6, "2005", NumList::Called);
        lists.TableNums[3].setTimeStamp(6, "09:00:00    14/12/26");
        lists.TableNums[3].setDuration(6, "    ");
        sim.simClock().nowMs = 75'000;
        sentNow();
        answer(3, "03", "00" + c.target + "02005");
        EXPECT_EQ(sentNow(), Frames{reply(3, "E3")}) << c.what;
        EXPECT_EQ(lists.TableNums[3].status(6), NumList::Closed) << c.what;
        EXPECT_EQ(lists.TableNums[3].duration(6), "0075") << c.what;
        EXPECT_TRUE(link.AckFlag) << c.what;
        c.check(*this);
        EXPECT_LE(activeSlots(lists, "2005"), 1) << c.what << ": active in one list at most";
    }
}

TEST_F(Answers, TransferOfATicketNeverCalledKeepsItsDuration)
{
    put(lists.TableNums[3], 2, "2005", NumList::Waiting);
    lists.TableNums[3].setDuration(2, "0011");
    answer(3, "03", withNumber("2005", "0005"));
    EXPECT_EQ(lists.TableNums[3].status(2), NumList::Closed);
    EXPECT_EQ(lists.TableNums[3].duration(2), "0011");
    EXPECT_EQ(lists.FirstWaitingAtCounter(5), 1);
}

TEST_F(Answers, FinishClosesWithDurationOrJustAnswers)
{
    put(lists.TableNums[3], 2, "2005", NumList::Called);
    lists.TableNums[3].setTimeStamp(2, "09:00:00    14/12/26");
    sim.simClock().nowMs = 42'000;

    // Not in the list (letters in it too): idle glyph, "E3", the flag left alone.
    for (const QByteArray& number : {QByteArray("2009"), QByteArray("2O05")}) {
        answer(3, "04", withNumber(number));
        EXPECT_FALSE(link.AckFlag);
    }
    EXPECT_EQ(sentNow(), (Frames{display(3, QByteArray("\x1B   ")), reply(3, "E3"), reply(3, "E3")}));
    EXPECT_EQ(lists.TableNums[3].status(2), NumList::Called);

    answer(3, "04", withNumber("2005"));
    EXPECT_EQ(sentNow(), Frames{reply(3, "E3")});
    EXPECT_TRUE(link.AckFlag);
    EXPECT_EQ(lists.TableNums[3].status(2), NumList::Closed);
    EXPECT_EQ(lists.TableNums[3].duration(2), "0042");
}

TEST_F(Answers, CallReportsTheTicketAndAnnouncesWithSubCodeCA)
{
    settings.floors[4] = " 2";
    put(lists.TableNums[4], 3, "2005", NumList::Closed);
    put(lists.TableNums[4], 7, "2005", NumList::Waiting);
    lists.TableNums[4].setTimeStamp(7, "08:59:00    14/12/26");
    voice.enabled[1] = false;

    answer(4, "01", withNumber("2005", "CA00"));
    EXPECT_EQ(sentNow(), Frames{reply(4, "E4")});
    EXPECT_EQ(voice.queued, (QList<QByteArray>{"chime 0  42005", "call 0  42005    2", "chime 2  42005",
                                               "call 2  42005    2"}));
    EXPECT_EQ(lists.TableNums[4].status(7), NumList::Called);
    EXPECT_EQ(lists.TableNums[4].timeStamp(7), "08:59:00    14/12/26") << "the stamp stays";
    EXPECT_EQ(lists.TableNums[4].status(3), NumList::Closed);

    voice.queued.clear();
    answer(4, "01", withNumber("0000", "CA00"));
    EXPECT_EQ(sentNow(), Frames{reply(4, "E4")});
    EXPECT_TRUE(voice.queued.isEmpty());

    // Another sub-code: no reply, no voice, the ticket marked.
    lists.TableNums[4].setStatus(7, NumList::Waiting);
    answer(4, "01", withNumber("2005", "0100"));
    EXPECT_TRUE(sentNow().isEmpty());
    EXPECT_EQ(lists.TableNums[4].status(7), NumList::Called);
}

TEST_F(Answers, RecallSentenceOnlyAtCountersOneToSeven)
{
    struct Case {
        int counter;
        QByteArray number;
        QList<QByteArray> voice;
    };
    const Case cases[] = {
        {2, "2005", {"chime 0  22005", "call 0  22005   "}},
        {7, "2005", {"chime 0  72005", "call 0  72005   "}},
        {9, "2005", {"chime 0  92005"}},
        {8, "2005", {"chime 0  82005"}},
        {40, "2005", {"chime 0 402005"}},
        {2, "0000", {"chime 0  20000"}}, // no ticket: the chime alone
    };
    voice.enabled[1] = voice.enabled[2] = false;
    for (const Case& c : cases) {
        voice.queued.clear();
        link.AckFlag = false;
        answer(c.counter, "CA", withNumber(c.number));
        EXPECT_EQ(sentNow(), Frames{reply(c.counter, "F3", c.number)}) << c.counter;
        EXPECT_EQ(voice.queued, c.voice) << c.counter << " " << c.number.constData();
        EXPECT_FALSE(link.AckFlag) << "a recall leaves the flag alone";
    }
    // The first entry point that fails ends the recall's announcement.
    voice.enabled[2] = true;
    voice.accept = false;
    voice.queued.clear();
    answer(2, "CA", withNumber("2005"));
    EXPECT_EQ(voice.queued, QList<QByteArray>{"chime 0  22005"});
}

TEST_F(Answers, AddressesAboveFifteenChangeNoList)
{
    // Codes and what goes out for each; "board" marks the announcement of "01" CA.
    struct Case {
        int address;
        QByteArray code;
        QByteArray data;
        QList<QByteArray> replies; // codes sent back, in order
        bool announces;
    };
    const Case cases[] = {
        {255, "00", "000000000", {}, false}, {170, "00", "000000000", {"E1"}, false},
        {16, "00", "000000000", {"E1"}, false}, {255, "01", "CA0002001", {"E4"}, true},
        {252, "02", "000000000", {}, false}, {99, "02", "000000000", {}, false},
        {255, "03", "000502001", {"E3"}, false}, {20, "04", "000002001", {"E3"}, false},
        {255, "CA", "000002001", {}, false}, {170, "CA", "000002001", {}, false},
        {45, "CA", "000002001", {}, false}, {16, "CA", "000002001", {"F3"}, true},
        {255, "XC", "000000000", {}, false},
    };
    services.primary = {{2, {16, 20, 252, 255}}};
    services.secondary = {{1, {16, 255}}};
    lists.AddTicketToKey(2, "2001");
    lists.AddTicketToKey(1, "1001");
    put(lists.TableNums[3], 1, "2001", NumList::Called);
    const QByteArray before = snapshot();
    for (const Case& c : cases) {
        voice.queued.clear();
        answer(c.address, c.code, c.data);
        QList<QByteArray> codes;
        for (const QByteArray& f : sentNow()) {
            EXPECT_EQ(FrameHexByte(f, 1), c.address) << "only the answering device hears back";
            codes.append(f.mid(3, 2));
        }
        EXPECT_EQ(codes, c.replies) << c.address << " " << c.code.constData();
        EXPECT_EQ(!voice.queued.isEmpty(), c.announces) << c.address << " " << c.code.constData();
        EXPECT_EQ(snapshot(), before) << c.address << " " << c.code.constData();
    }
}

TEST_F(Answers, NoAnnouncerAnnouncesNothingAndCountsCallsItself)
{
    tavomsg.setAnnouncer(nullptr);
    services.primary = {{2, {3, 4}}};
    lists.AddTicketToKey(2, "2001");
    lists.AddTicketToKey(2, "2002");
    answer(3, "02");
    EXPECT_EQ(sentNow(), Frames{reply(3, "E5", "2001")});
    EXPECT_EQ(tavomsg.NextCount(), 1);
    answer(4, "02");
    EXPECT_EQ(sentNow(), (Frames{reply(4, "E5", "2002"), display(4, "2002"), reply(252, "F5", "AF42002")}));
    EXPECT_EQ(tavomsg.NextCount(), 0);
    answer(3, "CA", withNumber("2001"));
    EXPECT_EQ(sentNow(), Frames{reply(3, "F3", "2001")});
    EXPECT_TRUE(voice.queued.isEmpty());
}

// The keypad's own answers to the console's replies are handled inside the reply's
// wait; the outer call must still mark its own ticket and no other.
TEST_F(Answers, NestedNextFromAnotherCounterInsideTheE5Wait)
{
    services.primary = {{2, {3}}};
    lists.AddTicketToKey(2, "2001");
    // Counter 5 holds closed tickets in slots 1 to 3 and a waiting one in slot 4.
    for (int s = 1; s <= 3; ++s)
        put(lists.TableNums[5], s, "100" + QByteArray::number(s), NumList::Closed);
    put(lists.TableNums[5], 4, "2002", NumList::Waiting);
    // While counter 3's "E5" waits, the service panel polls counter 5, which answers "02".
    bus.answerOnce(5, "02");
    sim.scheduleIn(100, [this] {
        link.PollAddr = 5;
        serial.SendEE(5, "1234");
    });

    answer(3, "02");
    const NumList& three = lists.TableNums[3];
    const NumList& five = lists.TableNums[5];
    EXPECT_EQ(three.num(1), "2001");
    EXPECT_EQ(three.status(1), NumList::Called) << "counter 3's own ticket is called";
    EXPECT_FALSE(three.timeStamp(1).trimmed().isEmpty());
    EXPECT_EQ(three.status(4), NumList::Empty) << "not the slot the nested call used";
    EXPECT_EQ(five.status(4), NumList::Called);
    EXPECT_EQ(five.status(1), NumList::Closed);
    EXPECT_EQ(voice.queued.count("chime 0  32001"), 1);
    EXPECT_EQ(voice.queued.count("chime 0  52002"), 1);
}

TEST_F(Answers, NestedAnswerThatTakesTheTicketAwayWins)
{
    struct Case {
        const char* what;
        QByteArray code;
        QByteArray data;
        quint8 statusAt3;
        int nextCount;
    };
    const Case cases[] = {
        // The keypad repeats its key: one call, counted once.
        {"nested next of the same ticket", "02", "000000000", NumList::Called, 0},
        {"nested transfer of the ticket", "03", "000502001", NumList::Closed, 0},
        {"nested finish of the ticket", "04", "000002001", NumList::Closed, 0},
    };
    for (const Case& c : cases) {
        lists = DayLists();
        lists.clearLists();
        voice.queued.clear();
        voice.version = false;
        voice.nextCount = 0;
        put(lists.TableNums[3], 1, "2001", NumList::Waiting);
        bus.answerOnce(3, c.code, c.data);
        answer(3, "02");
        EXPECT_EQ(lists.TableNums[3].status(1), c.statusAt3) << c.what;
        EXPECT_EQ(voice.nextCount, c.code == "02" ? 1 : 0) << c.what;
        EXPECT_LE(activeSlots(lists, "2001"), 1) << c.what;
    }
}

TEST_F(Answers, FinishLeavesASlotThatANestedAnswerGaveToAnotherTicket)
{
    services.primary = {{2, {3}}};
    lists.AddTicketToKey(2, "2009");
    put(lists.TableNums[3], 5, "2005", NumList::Called);
    lists.TableNums[3].NextIdx = 5; // the list has wrapped: slot 5 is the next one written
    // While the display text waits, the keypad finishes 2005 again and then takes the
    // next customer, who lands in the freed slot 5.
    sim.simSerial().deliverIn(100, BuildTavoFrame(3, "04", withNumber("2005")));
    bus.answerOnce(3, "02");

    answer(3, "04", withNumber("2005"));
    EXPECT_EQ(lists.TableNums[3].num(5), "2009");
    EXPECT_EQ(lists.TableNums[3].status(5), NumList::Called) << "the new customer's ticket stays open";
}

TEST_F(Answers, ANumberOfBlanksIsNoTicketInAnEmptySlot)
{
    // Cleared slots hold blanks; a keypad reporting blanks must not make a ticket of one.
    lists.AddTicketToKey(2, "2001");
    const QByteArray before = snapshot();
    for (const char* code : {"01", "03", "04"}) {
        answer(3, code, withNumber("    ", "0005"));
        EXPECT_EQ(snapshot(), before) << code;
    }
    EXPECT_EQ(activeSlots(lists, "    "), 0);
}

TEST_F(Answers, ADeviceAnsweringEveryReplyNestsOnlySoDeep)
{
    // Counter 3 answers "00" to everything, its replies included.
    bus.answer(3, "00");
    answer(3, "00");
    int replies = 0;
    for (const QByteArray& f : sentNow())
        replies += f == reply(3, "E1");
    EXPECT_EQ(replies, AnswerNesting::MaxDepth);
}
