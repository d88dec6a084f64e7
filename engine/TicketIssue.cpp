#include "TicketIssue.h"

#include "Clock.h"
#include "DayRecords.h"
#include "LinkState.h"
#include "Platform.h"
#include "SerialLink.h"
#include "TavoFrame.h"
#include "TicketTitles.h"
#include "mTime.h"

#include <algorithm>

namespace {

constexpr double StoredLayoutPause = 0.15;

} // namespace

TicketIssue::TicketIssue(Platform& platform, LinkState& link, SerialLink& serial, DayRecords& day,
                         TitleStore& titles, RawPrinterPort& lpt1, const mTime& time)
    : platform_(platform),
      link_(link),
      serial_(serial),
      day_(day),
      titles_(titles),
      time_(time),
      print_(platform.clock(), lpt1, *this)
{
}

int TicketIssue::KeyAddr() const
{
    return link_.KeyAddr;
}

bool TicketIssue::SendTavoCommand(int address, const QByteArray& code, const QByteArray& data)
{
    return serial_.SendTavoCommand(address, code, data);
}

void TicketIssue::Delay(double seconds)
{
    serial_.Delay(seconds);
}

void TicketIssue::AnswerTicketKeys()
{
    // A keypad that answers its "F3" with keys again nests no deeper than a counter.
    nesting_.run([this] { issuePressedKeys(); });
}

void TicketIssue::issuePressedKeys()
{
    // The fields and the keypad are read before the first send: every send empties
    // RxBuffer, and answers handled inside the waits change KeyAddr.
    const QByteArray& rx = link_.RxBuffer;
    const int low = std::max(FrameHexByte(rx, 5), 0);  // keys 1-8
    const int high = std::max(FrameHexByte(rx, 7), 0); // keys 9 and 10
    const int keypad = link_.KeyAddr;
    // Bits past key 10 issue nothing, but the keypad is still answered.
    const int pressed = low | ((high & 0x03) << 8);
    if (low != 0 || high != 0) {
        for (int n = 1; n <= 10; ++n) {
            if ((pressed & (1 << (n - 1))) && day_.locks.chkLock[n] == 0)
                issueFor(n, keypad);
        }
        serial_.SendTavoCommand(keypad, "F3", "0000");
    }
    link_.AckFlag = true;
}

void TicketIssue::IssueTicket(int key)
{
    issueFor(key, link_.KeyAddr);
}

void TicketIssue::issueFor(int key, int keyAddr)
{
    DayLists& lists = day_.lists;
    const QByteArray number =
        QByteArray::number(key) + QByteArray::number(lists.NextNumber).rightJustified(3, '0').right(3);
    NumList* list = lists.keyList(key);
    // Keys 7 to 10 have no list.
    if (!list || !NumList::validSlot(list->NextIdx))
        return;
    // The slot is taken together with the number, so a ticket issued inside this
    // one's printing waits gets a slot of its own.
    const int slot = reserveSlot(key, number);
    if (slot == 0)
        return; // every slot holds an active ticket: nothing to queue it in
    if (lists.NextNumber == 32767) {
        releaseSlot(key, slot, number);
        return;
    }
    ++lists.NextNumber;

    // The settings as they stand now; the dialog may close during the printing.
    const TicketTitles titles = titles_.titles();
    const auto& t = titles.txtTitle;
    if (titles.printsOnLpt()) {
        // The parallel port prints at any time of day.
        if (!print_.Print_Char(number, t[0], t[1], t[2], t[3])) {
            releaseSlot(key, slot, number);
            return;
        }
    } else if (time_.IsServiceTime()) {
        if (!titles.printsInRom())
            print_.PrintDirectFor(keyAddr, print_.Build_Print_Char(number, t[0], t[1], t[2], t[3]));
        else
            sendStoredLayout(number, keyAddr);
    } else {
        // A notice is no ticket: the slot is free before the notice prints, so an
        // exit during its printing saves no ticket for it.
        releaseSlot(key, slot, number);
        print_.PrintDirectFor(keyAddr, print_.Print_OutTime());
        return;
    }
    queueTicket(key, slot, number);
}

int TicketIssue::reserveSlot(int key, const QByteArray& number)
{
    DayLists& lists = day_.lists;
    NumList& list = *lists.keyList(key);
    int slot = list.NextIdx;
    for (int tried = 0; tried < NumList::Slots; ++tried, slot = NumList::nextSlot(slot)) {
        if (list.isActive(slot) || lists.isPrintingSlot(key, slot))
            continue;
        list.setNum(slot, number);
        lists.takePrintingSlot(key, slot, number);
        list.NextIdx = qint16(NumList::nextSlot(slot));
        return slot;
    }
    return 0;
}

void TicketIssue::releaseSlot(int key, int slot, const QByteArray& number)
{
    // The number stays in the slot, and the key's next ticket writes the same slot
    // again unless another one was issued meanwhile.
    day_.lists.releasePrintingSlot(key, slot, number);
    NumList& list = *day_.lists.keyList(key);
    if (list.NextIdx == NumList::nextSlot(slot))
        list.NextIdx = qint16(slot);
}

void TicketIssue::queueTicket(int key, int slot, const QByteArray& number)
{
    day_.lists.releasePrintingSlot(key, slot, number);
    NumList& list = *day_.lists.keyList(key);
    // A day reset during the printing emptied the list: the ticket takes a new slot.
    if (list.num(slot) != number || list.isActive(slot)) {
        list.append(number);
        return;
    }
    list.setStatus(slot, NumList::Waiting);
    // A reused slot must not show the previous ticket's call.
    list.setTimeStamp(slot, QByteArray(NumList::TimeStampWidth, '\0'));
    list.setDuration(slot, QByteArray(NumList::DurationWidth, '\0'));
}

void TicketIssue::SendTicketToPrinter(const QByteArray& number)
{
    sendStoredLayout(number, link_.KeyAddr);
}

void TicketIssue::sendStoredLayout(const QByteArray& number, int keyAddr)
{
    // Both ticket keypads use printer 254 on this route.
    if (keyAddr != 255 && keyAddr != 170)
        return;
    const QDateTime now = platform_.clock().now();
    const QByteArray date = now.date().toString(QStringLiteral("ddMMyy")).toLatin1();
    const QByteArray time = now.time().toString(QStringLiteral("HHmmss")).toLatin1();
    // In line with the texts of the same printer, so a ticket never lands inside one.
    print_.queue().printJob(PrintQueue::PrinterOf255, [this, number, date, time] {
        serial_.SendTavoCommand(PrintQueue::PrinterOf255, "F5", number);
        serial_.Delay(StoredLayoutPause);
        serial_.SendTavoCommand(PrintQueue::PrinterOf255, "F0", date);
        serial_.Delay(StoredLayoutPause);
        serial_.SendTavoCommand(PrintQueue::PrinterOf255, "F1", time);
    });
}
