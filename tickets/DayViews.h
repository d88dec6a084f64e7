#pragma once
#include "ViewNumStore.h"
#include "mEnum.h"

#include <QByteArray>
#include <QString>

#include <functional>

class Clock;
class CounterLists;
class MessageBoxes;
class QTime;
class QWidget;
class TextPrinter;
class WindowPrinter;

// The day view with the daily report and the two count views, as the main window
// and its clock timer use them. One per program run: it holds the report time store
// and the count accumulators.
class DayViews {
public:
    DayViews(QString dataDir, const Clock& clock, MessageBoxes& boxes, WindowPrinter& windowPrinter,
             const CounterLists& lists, TextPrinter& printer, std::function<int()> keyAddr);

    // View > "View Number" (Ctrl+N), "View Day" (Ctrl+D), "View Month" (Ctrl+M):
    // each opens its view modally and returns when it is closed.
    void nViewNumber_Click(QWidget* parent);
    void nViewDay_Click(QWidget* parent);
    void nViewMonth_Click(QWidget* parent);

    // The clock timer's report step. The report time text as the day view holds it
    // (loaded from time1.tmr on first use; what is typed in the open view counts).
    QByteArray reportTime() { return store_.txtPrint(); }
    // Runs the automatic report in its minute, once; see ViewNumStore::AutoPrint.
    // False when the report time reads 00:00 or is not a time of day, which also
    // switches off the scheduled sounds.
    bool AutoPrint(const QTime& now, bool& AutoPrintDone) { return store_.AutoPrint(now, AutoPrintDone); }

    ViewNumStore& viewNum() { return store_; }
    mEnum& counts() { return counts_; }

private:
    const Clock& clock_;
    MessageBoxes& boxes_;
    WindowPrinter& windowPrinter_;
    const CounterLists& lists_;
    ViewNumStore store_;
    mEnum counts_;
};
