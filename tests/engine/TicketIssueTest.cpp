// Ticket keypads' answers on the simulated bus: ticket numbers, slots, routes,
// printers, and the answer to the keypad.
#include "Console.h"
#include "SimBus.h"
#include "RawPrinterPort.h"
#include "TicketTexts.h"
#include "frmReset.h"
#include "../platform/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray dataOf(const QByteArray& frame)
{
    return frame.mid(5, 9);
}

QByteArray codeOf(const QByteArray& frame)
{
    return frame.mid(3, 2);
}

// Service hours from on to off in time.tmr of the folder.
bool writeHours(const QString& folder, const QByteArray& on, const QByteArray& off)
{
    QFile f(QDir(folder).filePath("time.tmr"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray values[12] = {"", "", on, "", off, "", "", "", "", "", "", ""};
    for (const QByteArray& v : values)
        f.write("\"" + v + "\"\r\n");
    return true;
}

class TicketIssueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Service hours 08:00 to 17:00; the simulated day starts at 09:00.
        setHours("08:00", "17:00");
        ASSERT_TRUE(console.serial.OpenComPort());
    }

    void setHours(const QByteArray& on, const QByteArray& off)
    {
        ASSERT_TRUE(writeHours(dir.path(), on, off));
        console.serviceHours.close(); // read again on next use
    }

    // The keypad answers its status row with the two key pairs.
    void keypadAnswers(int keypad, const QByteArray& pairs)
    {
        console.link.PollAddr = keypad;
        sim.simSerial().deliver(BuildTavoFrame(keypad, "0B", pairs + "00000"));
    }

    // The texts one printer put together from its "F2" pieces.
    QByteArray printed(int printer) const
    {
        QByteArray out;
        for (const SimBus::Sent& s : bus.sentTo(printer)) {
            if (codeOf(s.frame) == "F2")
                out += dataOf(s.frame).mid(1, dataOf(s.frame).at(0) - '0');
        }
        return out;
    }
    QList<QByteArray> framesTo(int address, const QByteArray& code) const
    {
        QList<QByteArray> out;
        for (const SimBus::Sent& s : bus.sentTo(address)) {
            if (codeOf(s.frame) == code)
                out.append(s.frame);
        }
        return out;
    }
    // The waiting tickets of a key list, by slot order.
    QList<QByteArray> waiting(int key) const
    {
        QList<QByteArray> out;
        const NumList& list = console.day.lists.KeyNums[key];
        for (int j = 1; j <= NumList::Slots; ++j) {
            if (list.status(j) == NumList::Waiting)
                out.append(list.num(j));
        }
        return out;
    }
    QByteArray ticketText(const QByteArray& number, qint64 atMs)
    {
        return TicketTexts::Build_Print_Char(number, {}, sim.simClock().wallAtZero.addMSecs(atMs));
    }

    QTemporaryDir dir;
    SimPlatform sim;
    SimBus bus{sim};
    Console console{sim, dir.path()};
};

} // namespace

TEST_F(TicketIssueTest, KeyBitsLocksAndNumbers)
{
    struct Case {
        const char* what;
        QByteArray pairs;
        qint16 next;
        int lockedKey;
        QList<QByteArray> queued; // "key:number"
        qint16 nextAfter;
        bool answered;
    };
    const Case cases[] = {
        {"key 2", "0200", 5, 0, {"2:2005"}, 6, true},
        {"keys 1 and 3 in key order", "0500", 5, 0, {"1:1005", "3:3006"}, 7, true},
        {"key 7 has no list", "4000", 5, 0, {}, 5, true},
        {"keys 9 and 10 have no list", "0003", 5, 0, {}, 5, true},
        {"bits past key 10 are ignored", "00FC", 5, 0, {}, 5, true},
        {"no key", "0000", 5, 0, {}, 5, false},
        {"not hex is no key", "G2Z1", 5, 0, {}, 5, false},
        {"locked key 1", "0300", 5, 1, {"2:2005"}, 6, true},
        {"last three digits", "0100", 1000, 0, {"1:1000"}, 1001, true},
        {"last three digits, key 4", "0800", 1999, 0, {"4:4999"}, 2000, true},
        {"the last number", "0100", 32767, 0, {}, 32767, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.day.lists.clearLists();
        console.day.locks.chkLock.fill(0);
        console.day.locks.chkLock[c.lockedKey] = c.lockedKey ? 1 : 0;
        console.day.lists.NextNumber = c.next;
        bus.sent.clear();
        console.link.AckFlag = false;

        keypadAnswers(255, c.pairs);

        QList<QByteArray> queued;
        for (int k = 1; k <= 6; ++k) {
            for (const QByteArray& n : waiting(k))
                queued.append(QByteArray::number(k) + ':' + n);
        }
        EXPECT_EQ(queued, c.queued);
        EXPECT_EQ(console.day.lists.NextNumber, c.nextAfter);
        const QList<QByteArray> f3 = framesTo(255, "F3");
        EXPECT_EQ(f3.size(), c.answered ? 1 : 0);
        if (!f3.isEmpty()) {
            EXPECT_EQ(dataOf(f3[0]), "000000000");
            EXPECT_EQ(bus.sent.last().frame, f3[0]) << "the keypad is answered after all its tickets";
        }
        EXPECT_TRUE(console.link.AckFlag);
        EXPECT_EQ(printed(254).size(), 328 * c.queued.size()) << "one whole ticket per queued number";
    }
    // The last number: written into the slot, not printed, not queued.
    EXPECT_EQ(console.day.lists.KeyNums[1].num(1), "1767");
    EXPECT_EQ(console.day.lists.KeyNums[1].NextIdx, 1);

    // A list standing at its last slots goes on at slot 1 after 999.
    console.day.lists.clearLists();
    console.day.lists.NextNumber = 5;
    console.day.lists.KeyNums[2].NextIdx = NumList::Slots - 1;
    for (int i = 0; i < 3; ++i)
        keypadAnswers(255, "0200");
    const NumList& key2 = console.day.lists.KeyNums[2];
    EXPECT_EQ(key2.num(998) + key2.num(999) + key2.num(1), "200520062007");
    EXPECT_EQ(waiting(2), (QList<QByteArray>{"2007", "2005", "2006"}));
    EXPECT_EQ(key2.NextIdx, 2);
}

TEST_F(TicketIssueTest, WholeTicketGoesToThePrinterOfTheKeypadThenIsQueued)
{
    console.day.lists.NextNumber = 5;
    keypadAnswers(255, "0200");
    const QList<QByteArray> pieces = framesTo(254, "F2");
    ASSERT_EQ(pieces.size(), 41);
    EXPECT_EQ(printed(254), ticketText("2005", 0));
    EXPECT_TRUE(bus.sentTo(253).isEmpty());
    EXPECT_EQ(waiting(2), QList<QByteArray>{"2005"});
    // Each piece: its answer wait and the pause, about 0.27 s.
    const auto sent = bus.sentTo(254);
    EXPECT_GE(sent.last().atMs - sent.first().atMs, 40 * 270);

    bus.sent.clear();
    keypadAnswers(170, "0200");
    EXPECT_EQ(framesTo(253, "F2").size(), 41) << "keypad 170 prints on 253";
    EXPECT_TRUE(bus.sentTo(254).isEmpty());
    EXPECT_EQ(framesTo(170, "F3").size(), 1);
}

TEST_F(TicketIssueTest, StoredLayoutSendsNumberDateAndTimeTo254ForBothKeypads)
{
    console.titles.titles().chkPrint = 1;
    for (int keypad : {255, 170}) {
        SCOPED_TRACE(keypad);
        bus.sent.clear();
        console.day.lists.NextNumber = 5;
        const qint64 at = sim.nowMs();
        keypadAnswers(keypad, "0200");
        const auto sent = bus.sentTo(254);
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[0].frame, BuildTavoFrame(254, "F5", "2005"));
        const QDateTime now = sim.simClock().wallAtZero.addMSecs(at);
        EXPECT_EQ(sent[1].frame, BuildTavoFrame(254, "F0", now.toString("ddMMyy").toLatin1()));
        EXPECT_EQ(sent[2].frame, BuildTavoFrame(254, "F1", now.toString("HHmmss").toLatin1()));
        // Each command's answer wait, then 0.15 s.
        EXPECT_GE(sent[1].atMs - sent[0].atMs, 400);
        EXPECT_GE(sent[2].atMs - sent[1].atMs, 400);
        EXPECT_TRUE(bus.sentTo(253).isEmpty());
    }
    EXPECT_EQ(waiting(2), (QList<QByteArray>{"2005", "2005"}));

    // The service panel's test ticket while KeyAddr holds a counter: nothing sent, still queued.
    bus.sent.clear();
    console.link.KeyAddr = 12;
    console.tickets.IssueTicket(3);
    EXPECT_TRUE(bus.sent.isEmpty());
    EXPECT_EQ(waiting(3), QList<QByteArray>{"3006"});
}

TEST_F(TicketIssueTest, OutsideTheHoursTheNoticeUsesTheNumberAndTheSlotIsReused)
{
    setHours("08:00", "08:30");
    console.day.lists.NextNumber = 5;
    keypadAnswers(255, "0200");
    EXPECT_EQ(printed(254), TicketTexts::Print_OutTime(sim.simClock().wallAtZero));
    EXPECT_EQ(console.day.lists.NextNumber, 6);
    EXPECT_TRUE(waiting(2).isEmpty());
    EXPECT_EQ(framesTo(255, "F3").size(), 1);

    setHours("08:00", "17:00");
    keypadAnswers(255, "0200");
    EXPECT_EQ(waiting(2), QList<QByteArray>{"2006"});
    EXPECT_EQ(console.day.lists.KeyNums[2].num(1), "2006") << "the same slot";
}

TEST_F(TicketIssueTest, ParallelPortPrintsAtAnyTimeAndAFailedPortQueuesNothing)
{
    setHours("08:00", "08:30");
    console.titles.titles().chkLPT = 1;
    console.titles.titles().chkPrint = 1; // no effect while LPT1 is ticked
    const QString lp = dir.filePath("lp.out");
    sim.simSettings().values["PORTS/LPT1"] = lp;
    console.day.lists.NextNumber = 5;
    keypadAnswers(255, "0200");
    QFile out(lp);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), TicketTexts::ParallelTicket("2005", {}, sim.simClock().wallAtZero));
    EXPECT_EQ(waiting(2), QList<QByteArray>{"2005"});
    EXPECT_TRUE(bus.sentTo(254).isEmpty());

    // A port that cannot be opened: keys 1 and 2 use their numbers, nothing queued,
    // no message box, and the keypad is still answered.
    sim.simSettings().values["PORTS/LPT1"] = dir.filePath("no/such/folder/lp");
    bus.sent.clear();
    keypadAnswers(255, "0300");
    EXPECT_EQ(console.day.lists.NextNumber, 8);
    EXPECT_EQ(waiting(1), QList<QByteArray>{});
    EXPECT_EQ(waiting(2), QList<QByteArray>{"2005"});
    EXPECT_EQ(console.day.lists.KeyNums[1].num(1), "1006") << "the number stays in the slot";
    EXPECT_TRUE(sim.simBoxes().shown.isEmpty());
    EXPECT_EQ(framesTo(255, "F3").size(), 1);
    EXPECT_FALSE(console.lpt1->isOpen());

    // The failed ticket holds its slot no longer: the key's next ticket, on a port
    // that works again, takes the same slot.
    sim.simSettings().values["PORTS/LPT1"] = lp;
    keypadAnswers(255, "0100");
    EXPECT_EQ(waiting(1), QList<QByteArray>{"1008"});
    EXPECT_EQ(console.day.lists.KeyNums[1].num(1), "1008");
}

TEST_F(TicketIssueTest, ATicketIssuedInsideAnotherOnesPrintingGetsItsOwnSlotAndWholeText)
{
    console.day.lists.NextNumber = 5;
    // While the first ticket prints, the keypad reports key 2 again, and an answer
    // from keypad 170 moves KeyAddr.
    sim.scheduleIn(2000, [this] { keypadAnswers(255, "0200"); });
    sim.scheduleIn(4000, [this] {
        console.link.PollAddr = 170;
        sim.simSerial().deliver(BuildTavoFrame(170, "XX", "0"));
        console.link.PollAddr = 255;
    });
    keypadAnswers(255, "0200");
    sim.advance(30000);

    EXPECT_EQ(waiting(2), (QList<QByteArray>{"2005", "2006"}));
    EXPECT_EQ(console.day.lists.KeyNums[2].NextIdx, 3);
    // The second text waits for the first; no piece of it reaches 253.
    const QByteArray all = printed(254);
    ASSERT_EQ(all.size(), 2 * 328);
    EXPECT_TRUE(all.startsWith(ticketText("2005", 0)));
    EXPECT_TRUE(all.mid(328).contains("STT: \x1b!02006"));
    EXPECT_TRUE(bus.sentTo(253).isEmpty());
    EXPECT_EQ(framesTo(255, "F3").size(), 2);
}

TEST_F(TicketIssueTest, AKeypadAnsweringEveryFrameWithKeysNestsOnlyAsDeepAsACounter)
{
    // Keypad 255 answers everything, its "F3" included, with key 7 pressed again.
    bus.answer(255, "0B", "400000000");
    keypadAnswers(255, "4000");
    EXPECT_EQ(framesTo(255, "F3").size(), AnswerNesting::MaxDepth);
    EXPECT_TRUE(console.link.AckFlag);

    // With a key that issues, each nested answer still gets a ticket of its own.
    bus.answer(255, "0B", "020000000");
    bus.sent.clear();
    console.day.lists.NextNumber = 5;
    keypadAnswers(255, "0200");
    QList<QByteArray> expected;
    for (int i = 0; i < AnswerNesting::MaxDepth; ++i)
        expected.append("2" + QByteArray::number(5 + i).rightJustified(3, '0'));
    QList<QByteArray> queued = waiting(2);
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, expected);
    EXPECT_EQ(console.day.lists.NextNumber, 5 + AnswerNesting::MaxDepth);
}

// The start number confirmed while a ticket of the new day prints: that ticket's
// slot counts as used, so the key list goes on after it as after a queued ticket.
TEST_F(TicketIssueTest, AStartNumberConfirmedWhileATicketPrintsLeavesItsSlot)
{
    console.day.lists.clearLists();
    console.day.lists.NextNumber = 1;
    sim.scheduleIn(2000, [this] { console.day.setStartNumber(1); });
    keypadAnswers(255, "0200");
    sim.advance(30000);

    EXPECT_EQ(waiting(2), QList<QByteArray>{"2001"});
    EXPECT_EQ(console.day.lists.KeyNums[2].NextIdx, 2);
    // 2001 was issued: the running number goes on after it on every key.
    EXPECT_EQ(console.day.lists.NextNumber, 2);
    EXPECT_EQ(console.day.lists.KeyNums[1].NextIdx, 2);
}

// 999, the highest start number the dialog takes, typed and confirmed with OK: the
// next ticket is 999 in the list's last slot, the one after it 000 (the last three
// digits of 1000) in its first slot.
TEST_F(TicketIssueTest, StartNumber999FromTheDialogNumbersTheNextTickets)
{
    app();
    console.day.cmdReset_Click();
    QPointer<frmReset> dialog = frmReset::open(sim, console.day);
    dialog->txtInput->setText(QStringLiteral("999"));
    dialog->cmdOK->click();
    EXPECT_EQ(console.day.lists.NextNumber, 999);

    for (int ticket = 0; ticket < 2; ++ticket) {
        keypadAnswers(255, "0200");
        sim.advance(30000);
    }
    const NumList& key2 = console.day.lists.KeyNums[2];
    EXPECT_EQ(key2.num(999), "2999");
    EXPECT_EQ(key2.num(1), "2000");
    EXPECT_EQ(waiting(2), (QList<QByteArray>{"2000", "2999"}));
    EXPECT_EQ(key2.NextIdx, 2);
    EXPECT_EQ(console.day.lists.NextNumber, 1001);
    EXPECT_EQ(printed(254).count("2999"), 1);
    EXPECT_EQ(printed(254).count("2000"), 1);
}

TEST_F(TicketIssueTest, PrintDirectLengthsAndPrinters)
{
    struct Case {
        int keyAddr;
        int length;
        int printer;
        int pieces;
    };
    const Case cases[] = {
        {255, 23, 254, 0}, {255, 24, 254, 3}, {255, 25, 254, 4},
        {170, 23, 253, 0}, {170, 24, 253, 3}, {170, 25, 253, 4},
        {12, 23, 0, 0},    {12, 24, 0, 0},    {12, 25, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyAddr << " " << c.length);
        bus.sent.clear();
        console.link.KeyAddr = c.keyAddr;
        const QByteArray text = QByteArray("abcdefghijklmnopqrstuvwxyz").left(c.length);
        console.tickets.print().PrintDirect(text);
        EXPECT_EQ(bus.sent.size(), c.pieces);
        if (c.pieces == 0)
            continue;
        EXPECT_EQ(bus.sentTo(c.printer).size(), c.pieces);
        EXPECT_EQ(dataOf(bus.sent[0].frame), "8abcdefgh");
        if (c.length == 25) {
            EXPECT_EQ(dataOf(bus.sent[3].frame), "1y       ");
        }
    }
}

// The exit (a SIGTERM, Exit) runs its closing steps inside the printer's wait, as
// the last piece of a ticket has reached the printer: the issued ticket is saved as
// waiting, with the running number past it. A notice is no ticket. A day reset
// (Reset, midnight) while the ticket prints empties its slot: the new day gets no
// waiting entry without a number, whether the program exits or is killed then
// (what the 1-second save wrote is what a kill leaves).
TEST(TicketIssueExit, AnExitAsTheLastPieceReachesThePrinterSavesTheTicketAsWaiting)
{
    struct Case {
        const char* what;
        int chkPrint;
        const char* closeHours;
        QByteArray lastCode; // the code of the last frame to 254
        int lastCount;       // how many frames of that code, the last one included
        bool resetWhilePrinting;
        bool killed;         // not the closing steps: the disk as the last save left it
        bool savedWaiting;
    };
    const int noticePieces = int((TicketTexts::Print_OutTime(SimClock().wallAtZero).size() + 7) / 8);
    const Case cases[] = {
        {"whole text", 0, "17:00", "F2", 41, false, false, true},
        {"stored layout", 1, "17:00", "F1", 1, false, false, true},
        {"out-of-hours notice", 0, "08:30", "F2", noticePieces, false, false, false},
        {"whole text, reset while it prints, exit", 0, "17:00", "F2", 41, true, false, false},
        {"whole text, reset while it prints, kill", 0, "17:00", "F2", 41, true, true, false},
        {"stored layout, reset while it prints, exit", 1, "17:00", "F1", 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir data;
        SimPlatform sim;
        SimBus bus(sim);
        Console console(sim, data.path());
        ASSERT_TRUE(writeHours(data.path(), "08:00", c.closeHours));
        console.titles.titles().chkPrint = c.chkPrint;
        console.day.InitDefault();
        console.day.lists.NextNumber = 5;
        ASSERT_TRUE(console.serial.OpenComPort());

        const auto busListens = sim.simSerial().onByteWritten;
        int seen = 0;
        bool ended = false;
        qsizetype framesBefore = 0;
        sim.simSerial().onByteWritten = [&](char ch) {
            busListens(ch);
            if (bus.sent.size() == framesBefore)
                return;
            framesBefore = bus.sent.size();
            const QByteArray& f = bus.sent.last().frame;
            if (c.resetWhilePrinting && FrameHexByte(f, 1) == 254 && framesBefore == 1)
                sim.scheduleIn(0, [&] { console.day.cmdReset_Click(); });
            if (FrameHexByte(f, 1) == 254 && codeOf(f) == c.lastCode && ++seen == c.lastCount) {
                if (c.killed)
                    sim.scheduleIn(0, [&] { console.day.saveIfChanged(); ended = true; });
                else
                    sim.scheduleIn(0, [&] { console.Form_QueryUnload(); });
            }
        };
        console.link.PollAddr = 255;
        sim.simSerial().deliver(BuildTavoFrame(255, "0B", "0200" "00000"));
        if (c.killed) {
            ASSERT_TRUE(ended);
        } else {
            ASSERT_TRUE(sim.hasEnded());
            EXPECT_EQ(sim.exitStatus, 0);
        }

        QFile f(console.day.dayFilePath(console.day.day()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        DayLists saved;
        KeyLocks locks;
        ASSERT_TRUE(DayFile::decode(f.readAll(), DayFile::dayStamp(console.day.day()), saved, locks));
        for (int k = 1; k <= DayLists::Keys; ++k) {
            for (int j = 1; j <= NumList::Slots; ++j) {
                if (saved.KeyNums[k].status(j) == NumList::Waiting) {
                    EXPECT_NE(saved.KeyNums[k].num(j).trimmed(), "") << "a waiting entry without a number, key "
                                                                     << k << " slot " << j;
                }
            }
        }
        if (c.resetWhilePrinting)
            continue; // the ticket belongs to the day that ended
        EXPECT_EQ(saved.NextNumber, 6) << "the number is used up either way";
        EXPECT_EQ(saved.KeyNums[2].status(1), c.savedWaiting ? NumList::Waiting : NumList::Empty);
        EXPECT_EQ(saved.KeyNums[2].NextIdx, c.savedWaiting ? 2 : 1);
        if (c.savedWaiting) {
            EXPECT_EQ(saved.KeyNums[2].num(1), "2005");
        }
    }
}
