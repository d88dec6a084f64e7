#pragma once
#include "DayLists.h"
#include "PrintQueue.h"
#include "Tavomsg.h"
#include "frmPrint.h"

#include <QByteArray>


class DayRecords;
class Platform;
class RawPrinterPort;
class SerialLink;
class TextPrinter;
class TitleStore;
class mTime;
struct LinkState;

// The ticket keypads' answer: a pressed service key becomes a ticket with the
// day's next number, printed by the route the title settings choose (parallel
// port, whole text to the bus printer, or the printer's stored layout) and queued
// as waiting in the key's list. Outside the service hours a notice is printed
// instead and the number is used up.
class TicketIssue : private BusPrinterLink {
public:
    TicketIssue(Platform& platform, LinkState& link, SerialLink& serial, DayRecords& day, TitleStore& titles,
                RawPrinterPort& lpt1, const mTime& time);

    // The handler of the answer code "0B" (the frame in RxBuffer, KeyAddr its keypad).
    void AnswerTicketKeys();
    // One ticket for key 1..10, printed for the current KeyAddr's printer. The
    // service panel's test buttons call it too.
    void IssueTicket(int key);
    // The stored-layout route: number, date and time to printer 254, when KeyAddr
    // is a ticket keypad.
    void SendTicketToPrinter(const QByteArray& number);

    // Whole texts to bus printer 254 or 253, queued with the tickets (the daily report).
    TextPrinter& textPrinter() { return print_.queue(); }
    frmPrint& print() { return print_; }

private:
    void issuePressedKeys();
    void issueFor(int key, int keyAddr);
    void sendStoredLayout(const QByteArray& number, int keyAddr);
    int reserveSlot(int key, const QByteArray& number);
    void releaseSlot(int key, int slot, const QByteArray& number);
    void queueTicket(int key, int slot, const QByteArray& number);

    int KeyAddr() const override;
    bool SendTavoCommand(int address, const QByteArray& code, const QByteArray& data) override;
    void Delay(double seconds) override;

    Platform& platform_;
    LinkState& link_;
    SerialLink& serial_;
    DayRecords& day_;
    TitleStore& titles_;
    const mTime& time_;
    frmPrint print_;
    AnswerNesting nesting_;
};
