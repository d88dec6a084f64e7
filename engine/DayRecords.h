#pragma once
#include "DayFile.h"
#include "DayLists.h"
#include "StartNumber.h"

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>

#include <array>
#include <functional>

class Clock;

// The day's records: the ticket lists with the date they belong to, the key locks,
// the day flags, the day file in the data folder and the counts the window shows.
// The main window's timers call the tick steps; start-up calls InitDefault then
// LoadNum, shut-down calls SaveNum.
class DayRecords : public StartNumberTarget {
public:
    DayRecords(Clock& clock, QString dataDir);

    // Start-up: empty lists and running number 1, belonging to today.
    void InitDefault();
    // Start-up: today's day file, or a fresh day (cmdReset_Click) when there is none
    // or it belongs to another day.
    void LoadNum();
    // Writes the day into the file of the date the lists belong to, atomically.
    // False when the write failed; the previous file is then whole and the next
    // save tries again.
    bool SaveNum();
    // Saves the day when it differs from what was last written or loaded. Run by a
    // 1-second timer, so a list change (issued, called, transferred, finished) is
    // on disk within about a second and a power cut loses at most that second.
    void saveIfChanged();
    // The day reset: a fresh day for today, then the start-number dialog. Lists of
    // an earlier date are saved to that date's file first.
    void cmdReset_Click();

    // 2-second count timer: the waiting and taken counts per key and the closed
    // counts per counter.
    void onCountTick();
    // 50-second timer: counters that missed two polls are polled again; the save.
    void onSaveTick(std::array<quint8, 16>& NoReplyCount);
    // 5-second clock timer, midnight step: the first tick of a new date saves the
    // ending day and resets.
    void onClockTick();

    // The start-number dialog's confirmation.
    void setStartNumber(int number) override;

    QDate day() const { return day_; }
    QString dayFilePath(const QDate& date) const;

    DayLists lists;
    KeyLocks locks;

    // Day flags of the clock timer, cleared by every reset.
    bool AutoPrintDone = false;
    std::array<bool, 4> TimePlayed{};

    // Counts of the last count tick: per key 1..6 (sent in the status rows) and per
    // counter 1..15, with their total.
    std::array<qint16, DayLists::Keys + 1> WaitCount{};
    std::array<qint16, DayLists::Keys + 1> DoneCount{};
    std::array<int, DayLists::Counters + 1> ClosedCount{};
    int ClosedTotal = 0;

    // Shows the start-number dialog, modeless; set by the main window.
    std::function<void()> showStartNumberDialog;

private:
    // Before the first write of a day file this run has neither loaded nor written:
    // a file already there (damaged, unreadable, or of a day we did not load) is
    // kept under another name, never overwritten. False when that failed.
    bool mayReplace(const QString& path);
    bool writeDayFile(const QString& path, const QByteArray& bytes);
    // The day's bytes into its file, after a roll-over's file still to be written.
    bool save(const QByteArray& bytes);

    Clock& clock_;
    QString dataDir_;
    QDate day_;
    // The ending day's last state when its save at the roll-over failed.
    QString pendingPath_;
    QByteArray pendingBytes_;
    // The day files this run may replace: loaded, found missing, or moved aside.
    QSet<QString> ownPaths_;
    // What the day file holds as far as this run knows: the last bytes written or
    // loaded, and where.
    QString lastSavedPath_;
    QByteArray lastSavedBytes_;
};
