#pragma once
#include "ServiceHours.h"

#include <QString>

#include <functional>
#include <memory>

class WavePlayer;

// The service-hours store as the rest of the console sees it: created on first use,
// which loads time.tmr; edits to the live values count at once; the file is written
// only when the dialog saves; closing the dialog drops the values, so the next use
// reads the file again.
class ServiceHoursStore {
public:
    // The player of the scheduled sounds is asked for only when a sound is about
    // to play (the sound settings create theirs on first use).
    using PlayerSource = std::function<WavePlayer*()>;

    ServiceHoursStore(QString dataDir, PlayerSource player);

    ServiceHours& hours();
    bool isLoaded() const { return bool(hours_); }
    // The dialog closed: unsaved edits are dropped.
    void close() { hours_.reset(); }

    // Reads time.tmr into the live values; a missing or unreadable file leaves them.
    void LoadTimes();
    // Writes the live values over time.tmr, atomically; false leaves the old file.
    bool SaveTimes();

    // The Play button of slot: plays its wave file when that names an existing
    // file, otherwise nothing. Relative paths are taken from the data folder.
    void cmdPlay_Click(int slot);

    QString filePath() const;
    QString slotFilePath(int slot);

private:
    void readFile();

    QString dir_;
    PlayerSource player_;
    std::unique_ptr<ServiceHours> hours_;
};
