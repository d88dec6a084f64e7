#include "Tavomsg.h"

#include "CallAnnouncer.h"
#include "CounterSettings.h"
#include "DayLists.h"
#include "Dispatcher.h"
#include "LinkState.h"
#include "SerialLink.h"
#include "ServiceConfig.h"
#include "TavoFrame.h"
#include "mTime.h"

#include <array>
#include <utility>

namespace {

const QByteArray NoNumber = QByteArrayLiteral("0000");

// Fields of an answer frame (STX counted as position 1).
QByteArray subCodeOf(const QByteArray& rx) { return rx.mid(5, 2); }
QByteArray numberOf(const QByteArray& rx) { return rx.mid(10, 4); }
// The transfer target's two hex digits; one that does not read stays 0, which
// names no list.
int transferTargetOf(const QByteArray& rx)
{
    const int t = FrameHexByte(rx, 7);
    return t < 0 ? 0 : t;
}

bool isCounter(int a) { return a >= 1 && a <= DayLists::Counters; }

// Check box index of the sound settings and the language code it enables, in the
// order the call is announced.
constexpr std::array<quint8, 3> AnnounceOrder = {0, 2, 1};

} // namespace

const QByteArray Tavomsg::WaitingGlyph = QByteArray(1, char(26)) + "   ";
const QByteArray Tavomsg::IdleGlyph = QByteArray(1, char(27)) + "   ";

Tavomsg::Tavomsg(LinkState& link, SerialLink& serial, DayLists& lists, const ServiceConfig& services,
                 const CounterSettings& settings, const mTime& time)
    : link_(link), serial_(serial), lists_(lists), services_(services), settings_(settings), time_(time)
{
}

void Tavomsg::registerWith(Dispatcher& dispatcher)
{
    const std::pair<const char*, void (Tavomsg::*)()> handlers[] = {
        {"00", &Tavomsg::AnswerIdle},     {"01", &Tavomsg::AnswerCall},   {"02", &Tavomsg::AnswerNext},
        {"03", &Tavomsg::AnswerTransfer}, {"04", &Tavomsg::AnswerFinish}, {"CA", &Tavomsg::AnswerRecall},
        {"XC", &Tavomsg::AnswerXC},
    };
    for (const auto& [code, handler] : handlers) {
        dispatcher.setHandler(code,
                              [this, handler = handler] { nesting_.run([this, handler] { (this->*handler)(); }); });
    }
}

qint16 Tavomsg::NextCount() const
{
    return announcer_ ? announcer_->NextCount() : ownNextCount_;
}

void Tavomsg::setNextCount(qint16 count)
{
    if (announcer_)
        announcer_->setNextCount(count);
    else
        ownNextCount_ = count;
}

QByteArray Tavomsg::CounterField(int counter)
{
    return ("  " + QByteArray::number(counter)).right(2);
}

QByteArray Tavomsg::MainBoardData(const QByteArray& floor, int counter, const QByteArray& number)
{
    QByteArray f = ("  " + floor).right(2);
    if (f == "  " || f == "00" || f == " 0")
        f = "AA";
    return f.right(1) + ("FF" + QByteArray::number(counter)).right(2) + number;
}

void Tavomsg::reply(int address, const char* code, const QByteArray& data)
{
    serial_.SendTavoCommand(address, code, data);
}

void Tavomsg::sendDisplayText(int counter)
{
    if (!isCounter(counter))
        return;
    KeypadTextRec& text = lists_.KeypadText[std::size_t(counter)];
    if (text.NewText == text.SentText)
        return;
    text.SentText = text.NewText;
    serial_.Send5AFrame(counter, "E6", text.NewText);
}

QByteArray Tavomsg::floorOf(int counter) const
{
    return settings_.floorText(counter).value_or(QByteArray());
}

void Tavomsg::announce(int counter, const QByteArray& number, const QByteArray& floor, bool chimeOnly,
                       bool stopOnFailure)
{
    if (!announcer_)
        return;
    const QByteArray field = CounterField(counter);
    for (quint8 box = 0; box < AnnounceOrder.size(); ++box) {
        const quint8 language = AnnounceOrder[box];
        if (!announcer_->languageEnabled(language))
            continue;
        if (!announcer_->PlayFormatNewNotify(field + number, language) && stopOnFailure)
            return;
        if (chimeOnly)
            continue;
        if (!announcer_->PlayCallNewModify(field + number + "   " + floor, language) && stopOnFailure)
            return;
    }
}

int Tavomsg::findTicket(int counter, const QByteArray& number) const
{
    // An empty slot holds blanks but no ticket: a reported number of blanks must not
    // turn it into one.
    const int i = lists_.FindActiveTicket(counter, number);
    return i != 0 && lists_.TableNums[std::size_t(counter)].status(i) != NumList::Empty ? i : 0;
}

void Tavomsg::closeTicket(NumList& list, int slot)
{
    list.setStatus(slot, NumList::Closed);
    // A ticket never called has no duration: the slot keeps its previous one.
    if (const std::optional<QByteArray> seconds = time_.ElapsedSeconds(list.timeStamp(slot)))
        list.setDuration(slot, *seconds);
}

void Tavomsg::AnswerIdle()
{
    const int a = link_.KeyAddr;
    lists_.CloseCalledTickets(a);
    const bool waiting = lists_.PrimaryKeysWaiting(a, services_) || lists_.SecondKeysWaiting(a, services_);
    const int own = lists_.FirstWaitingAtCounter(a);
    if (a == 255)
        return;
    if (a <= DayLists::Counters && (own != 0 || waiting)) {
        reply(a, "E0");
        lists_.KeypadText[std::size_t(a)].NewText = WaitingGlyph;
    } else {
        reply(a, "E1");
        if (isCounter(a))
            lists_.KeypadText[std::size_t(a)].NewText = IdleGlyph;
    }
    sendDisplayText(a);
    link_.AckFlag = true;
}

void Tavomsg::AnswerCall()
{
    const int a = link_.KeyAddr;
    const QByteArray subCode = subCodeOf(link_.RxBuffer);
    const QByteArray number = numberOf(link_.RxBuffer);
    if (subCode == "CA") {
        reply(a, "E4");
        if (number != NoNumber)
            announce(a, number, floorOf(a), false);
    }
    // Searched after the sends: the list may have changed meanwhile.
    if (const int i = findTicket(a, number))
        lists_.TableNums[std::size_t(a)].setStatus(i, NumList::Called);
    link_.AckFlag = true;
}

void Tavomsg::AnswerNext()
{
    const int a = link_.KeyAddr;
    const bool waiting = lists_.PrimaryKeysWaiting(a, services_) || lists_.SecondKeysWaiting(a, services_);
    const int own = lists_.FirstWaitingAtCounter(a);
    if (a <= DayLists::Counters && !waiting && own == 0) {
        reply(a, "E1");
        return;
    }
    int moved = 0;
    if (services_.transferDirect())
        moved = lists_.PullFromDirectGroups(a, services_);
    if (!moved)
        moved = lists_.PullFromPrimaryGroups(a, services_);
    if (!moved)
        lists_.PullFromSecondGroups(a, services_);
    if (!isCounter(a)) {
        if (a == 252 || a == 253 || a == 255 || a == 170)
            link_.AckFlag = true;
        return;
    }
    // The slot belongs to this call alone: a nested call must not move it.
    const int slot = lists_.FirstWaitingAtCounter(a);
    if (slot == 0) {
        link_.AckFlag = true;
        return;
    }
    NumList& list = lists_.TableNums[std::size_t(a)];
    const QByteArray number = list.num(slot);
    reply(a, "E5", number);
    // Answers handled during that wait may have called, closed, moved or replaced the
    // ticket; then it is theirs, and this call changes nothing more.
    if (list.num(slot) != number || list.status(slot) != NumList::Waiting) {
        link_.AckFlag = true;
        return;
    }
    lists_.KeypadText[std::size_t(a)].NewText = number;
    list.setStatus(slot, NumList::Called);
    list.setTimeStamp(slot, time_.NowStamp());

    const qint16 count = qint16(NextCount() + 1);
    setNextCount(count);
    const int limit = announcer_ && announcer_->version2() ? 1 : 2;
    if (count < limit) {
        link_.AckFlag = true;
        return;
    }
    const QByteArray floor = floorOf(a);
    const QByteArray board = MainBoardData(floor, a, number);
    sendDisplayText(a);
    reply(252, "F5", board);
    if (number != NoNumber)
        announce(a, number, floor, false);
    setNextCount(0);
    link_.AckFlag = true;
}

void Tavomsg::AnswerTransfer()
{
    const int a = link_.KeyAddr;
    int t = transferTargetOf(link_.RxBuffer);
    const QByteArray number = numberOf(link_.RxBuffer);
    if (const int i = findTicket(a, number)) {
        closeTicket(lists_.TableNums[std::size_t(a)], i);
        if (services_.transferDirect()) {
            if (t >= 1 && t <= DayLists::DirectGroups) {
                if (const std::optional<int> counter = settings_.transferTargetCounter(t))
                    t = *counter;
            }
            if (const int g = services_.searchGroups(t)) {
                if (const std::optional<int> key = settings_.keyMapOfGroup(g)) {
                    if (*key == 0) {
                        // The print key's list is never sorted.
                        if (const std::optional<int> printKey = services_.directGroupPrintKey(g))
                            lists_.AddTicketToKey(*printKey, number);
                    } else {
                        lists_.AddTicketToKey(*key, number);
                        if (services_.sortAfterTransfer())
                            lists_.SortKeyList(*key, services_);
                    }
                }
            } else {
                lists_.AddTicketToCounter(t, number);
            }
        } else {
            lists_.AddTicketToCounter(t, number);
        }
    }
    reply(a, "E3");
    link_.AckFlag = true;
}

void Tavomsg::AnswerFinish()
{
    const int a = link_.KeyAddr;
    const QByteArray number = numberOf(link_.RxBuffer);
    const int i = findTicket(a, number);
    if (isCounter(a)) {
        lists_.KeypadText[std::size_t(a)].NewText = IdleGlyph;
        sendDisplayText(a);
    }
    // The slot is closed only while it still holds the ticket after that send.
    if (i == 0 || lists_.TableNums[std::size_t(a)].num(i) != number) {
        reply(a, "E3");
        return;
    }
    closeTicket(lists_.TableNums[std::size_t(a)], i);
    reply(a, "E3");
    link_.AckFlag = true;
}

void Tavomsg::AnswerRecall()
{
    const int a = link_.KeyAddr;
    const std::optional<QByteArray> floor = settings_.floorText(a);
    if (!floor)
        return;
    const QByteArray number = numberOf(link_.RxBuffer);
    reply(a, "F3", number);
    const QByteArray mark = WindowState::RecallMark(a);
    // "0000" is no ticket: a recall of it sounds the chime alone.
    const bool chimeOnly = mark.isEmpty() || mark == "0" || number == NoNumber;
    announce(a, number, *floor, chimeOnly, true);
}

void Tavomsg::AnswerXC()
{
    link_.AckFlag = true;
}
