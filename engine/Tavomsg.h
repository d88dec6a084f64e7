#pragma once
#include <QByteArray>
#include <QtGlobal>

struct LinkState;
class CallAnnouncer;
class CounterSettings;
class DayLists;
class NumList;
class Dispatcher;
class SerialLink;
class ServiceConfig;
class mTime;

// How deep answers may be handled inside the waits of other handlers. A device
// that answers every frame would otherwise nest handlers without end; past the
// bound an answer only ends the wait it arrived in. Every answer handler runs
// through one.
class AnswerNesting {
public:
    static constexpr int MaxDepth = 16;

    template <class Handler>
    void run(Handler&& handler)
    {
        if (depth_ >= MaxDepth)
            return;
        ++depth_;
        const Leave leave{depth_};
        handler();
    }

private:
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    };
    int depth_ = 0;
};

// The counter keypads' answers: idle report, call, next customer, transfer, finish,
// recall and "XC". Each handler reads its fields from the answer in RxBuffer before
// its first send, answers the keypad, keeps its display text up to date, shows calls
// on the main number board 252 and has them announced.
//
// Every send waits for an answer, and answers that arrive meanwhile are handled
// nested, so the lists can change under a running handler: a handler keeps the
// counter and the slot it works on in locals and checks the slot again after a send
// before it changes it.
class Tavomsg {
public:
    // The keypad display texts: a ticket waits, nobody waits.
    static const QByteArray WaitingGlyph; // character 26 and three blanks
    static const QByteArray IdleGlyph;    // character 27 and three blanks

    Tavomsg(LinkState& link, SerialLink& serial, DayLists& lists, const ServiceConfig& services,
            const CounterSettings& settings, const mTime& time);

    // The voice announcements; null announces nothing and counts the calls here.
    void setAnnouncer(CallAnnouncer* announcer) { announcer_ = announcer; }

    // Installs the seven handlers for "00", "01", "02", "03", "04", "CA" and "XC".
    void registerWith(Dispatcher& dispatcher);

    void AnswerIdle();
    void AnswerCall();
    void AnswerNext();
    void AnswerTransfer();
    void AnswerFinish();
    void AnswerRecall();
    void AnswerXC();

    // Calls since the last announcement: the announcer's count, or our own without one.
    qint16 NextCount() const;

    // The 7 characters for the main number board: floor character, counter in two
    // characters padded with "F", ticket number.
    static QByteArray MainBoardData(const QByteArray& floor, int counter, const QByteArray& number);
    // The counter in decimal, right-aligned in 2 characters with a blank.
    static QByteArray CounterField(int counter);

private:
    void setNextCount(qint16 count);
    void reply(int address, const char* code, const QByteArray& data = "0000");
    // Sends the keypad's new display text when it differs from the one last sent.
    void sendDisplayText(int counter);
    QByteArray floorOf(int counter) const;
    // The slot of the counter's list holding the number as an open ticket; 0 when none.
    int findTicket(int counter, const QByteArray& number) const;
    // Closed, with the seconds since its call as its duration.
    void closeTicket(NumList& list, int slot);
    // The chime, and unless chimeOnly the call sentence, in each enabled language in
    // the order Vietnamese, English, Chinese. With stopOnFailure the first entry
    // point that fails ends the announcement.
    void announce(int counter, const QByteArray& number, const QByteArray& floor, bool chimeOnly,
                  bool stopOnFailure = false);

    LinkState& link_;
    SerialLink& serial_;
    DayLists& lists_;
    const ServiceConfig& services_;
    const CounterSettings& settings_;
    const mTime& time_;
    CallAnnouncer* announcer_ = nullptr;
    qint16 ownNextCount_ = 0;
    AnswerNesting nesting_;
};
