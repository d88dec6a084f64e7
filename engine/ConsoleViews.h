#pragma once
#include "DailyReport.h"
#include "DayViews.h"
#include "LiveCounterLists.h"
#include "QtWindowPrinter.h"

class Console;

// The day view with the daily report and the two count views, over the console's live
// lists and its bus printer queue; the clock timer reaches the report through it.
class ConsoleViews : public DailyReport {
public:
    explicit ConsoleViews(Console& console);

    QByteArray txtPrint() override;
    bool cmdPrint_Click() override;

private:
    Console& console_;
    QtWindowPrinter windowPrinter_;
    LiveCounterLists lists_;

public:
    DayViews views;
};
