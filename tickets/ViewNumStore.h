#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

class CounterLists;
class QTime;
class TextPrinter;

// The day view's store: the daily report time (time1.tmr) and the report itself.
//
// The report time is loaded on first use and kept while the view is loaded; the
// view edits it live (the clock timer follows what is typed), OK writes the file,
// and closing the view drops the value so the next use reads the file again.
//
// The report is built from the counters' live lists at the moment it prints and
// handed whole to the bus printer queue: printer 253 when the last answer came from
// ticket keypad 170, printer 254 otherwise.
class ViewNumStore {
public:
    static constexpr const char* kFileName = "time1.tmr";
    static constexpr const char* kNoReport = "00:00";

    ViewNumStore(QString dataDir, const CounterLists& lists, TextPrinter& printer, std::function<int()> keyAddr);

    // The report time text as the view holds it ("00:00" when time1.tmr is missing).
    QByteArray txtPrint();
    // A typed report time; a double quote or line break cannot be stored and is refused.
    bool setTxtPrint(const QByteArray& text);
    bool isLoaded() const { return loaded_; }
    // The view closed: a typed but unsaved time is dropped.
    void close() { loaded_ = false; }

    // Reads time1.tmr: its first value as "hh:mm" when it reads as a time of day, as
    // it stands otherwise (then no automatic report). A missing file leaves the text.
    void LoadPrintTime();
    // Writes the text as it stands, atomically; false leaves the old file.
    bool SavePrintTime();

    // The bus printer of the report: 253 after an answer of keypad 170, else 254.
    quint8 reportPrinter() const;

    // Hands the printouts of counters fromCounter..15 to the printer queue, one per
    // counter, built from the live lists now. Stops at a printout the queue refuses
    // and returns false; *next (when given) is then that counter, else 16.
    bool PrintNumber(int fromCounter = 1, int* next = nullptr);
    // The "&Print" button: the whole report. True when all 15 were handed over.
    bool cmdPrint_Click() { return PrintNumber(); }

    // The clock timer's report step, run on each of its ticks. Returns false when
    // the report time reads 00:00 or is not a time of day (then the clock timer also
    // skips its scheduled sounds). In the report minute, while AutoPrintDone is
    // clear, hands the report to the queue and sets AutoPrintDone once all 15
    // printouts were handed over; a printout the queue refused is handed on a later
    // tick of the minute, after the ones already handed, never twice.
    bool AutoPrint(const QTime& now, bool& AutoPrintDone);

    QString filePath() const;

private:
    void ensureLoaded();

    QString dir_;
    const CounterLists& lists_;
    TextPrinter& printer_;
    std::function<int()> keyAddr_;
    bool loaded_ = false;
    QByteArray txtPrint_ = kNoReport;
    int resumeCounter_ = 1; // the automatic report's next printout within its minute
};
