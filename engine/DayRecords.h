#pragma once
#include "DayFile.h"
#include "DayLists.h"
#include "StartNumber.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class Clock;
class FileWriter;

// The day's records: the ticket lists with the date they belong to, the key locks,
// the day flags, the day file in the data folder and the counts the window shows.
// The main window's timers call the tick steps; start-up calls InitDefault then
// LoadNum, shut-down calls SaveNum then finishSaves.
//
// Every save hands the day's bytes to the writer and returns: the write (and its
// sync, which can take a second on a busy disk) runs off the interface thread, and
// its outcome comes back later. A save that failed is handed over again by the
// next save check, a second later.
class DayRecords : public StartNumberTarget {
public:
    DayRecords(Clock& clock, FileWriter& writer, QString dataDir);
    ~DayRecords() override;

    // Start-up: empty lists and running number 1, belonging to today.
    void InitDefault();
    // Start-up: today's day file, or a fresh day (cmdReset_Click) when there is none
    // or it belongs to another day.
    void LoadNum();
    // Saves the day into the file of the date the lists belong to, atomically,
    // after an ending day's save that failed. A failed write leaves the previous
    // file whole, and the next save check tries again.
    void SaveNum();
    // Saves the day when it differs from what was last handed over or loaded, or
    // when that save failed. Run by a 1-second timer, so a list change (issued,
    // called, transferred, finished) is on disk within about a second plus the
    // disk's sync, and a power cut loses at most that.
    void saveIfChanged();
    // Shut-down: waits for the writer, at most timeoutMs. True when the day file
    // holds the day's last save; when the writer did not finish in time, stderr
    // names the file it is still writing (whose old contents stay whole).
    bool finishSaves(qint64 timeoutMs);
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
    // Hands a day file's bytes to the writer.
    void save(const QString& path, const QByteArray& bytes);
    // The writer's outcome of the save numbered `handed`.
    void saved(const QString& path, quint64 handed, bool written);
    // Saves again the ending days' files whose last save failed.
    void retryFailedSaves();

    Clock& clock_;
    FileWriter& writer_;
    QString dataDir_;
    QDate day_;
    // The day files this run may replace: loaded, found missing, or moved aside.
    QSet<QString> ownPaths_;
    // Per day file, what the last save handed over (or the load read) and how it
    // went: the day's own file, and an ending day's whose save is not done yet.
    struct FileSave {
        enum State { Writing, Written, Failed };
        QByteArray bytes;
        quint64 handed = 0; // the save's number; an older save's outcome is stale
        State state = Writing;
    };
    QMap<QString, FileSave> saves_;
    quint64 savesHanded_ = 0;
    // Outcomes that arrive after this object is gone tell nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
