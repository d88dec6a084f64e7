#pragma once
#include <QByteArray>

// What the clock timer needs of the day view: the daily report time as the operator
// set it, and the report's print step. The day view provides it; until then the
// console has none, reads no report time, prints nothing, and plays the scheduled
// sounds on their own times.
class DailyReport {
public:
    virtual ~DailyReport() = default;
    // The report time box's text, read as a time of day at every clock tick. While it
    // reads 00:00, or cannot be read, neither the report nor the scheduled sounds run.
    virtual QByteArray txtPrint() = 0;
    // Prints the day's report to the bus printer that KeyAddr selects. False when it
    // failed partway: the next tick within the report minute runs it again.
    virtual bool cmdPrint_Click() = 0;
};
