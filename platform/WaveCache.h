#pragma once
#include "WaveDecoder.h"

#include <QDateTime>
#include <QString>

#include <list>
#include <memory>

// Decoded wave files, each read and decoded once while it stays unchanged. Keyed by
// the absolute path, the modification time and the size, so a recording replaced
// on disk is decoded afresh. Bounded by the bytes of decoded samples it holds: the
// least recently used go first. A sound being played is shared with its player and
// outlives its eviction.
class WaveCache {
public:
    explicit WaveCache(qint64 budgetBytes = DefaultBudgetBytes) : budget_(budgetBytes) {}

    // Room for the three speaker tables of ordinary word recordings many times over.
    static constexpr qint64 DefaultBudgetBytes = 48 * 1024 * 1024;

    // The decoded sound of a regular, readable file; null when it holds no playable
    // sound (the reason in *why). A FIFO, a device or a folder is never opened.
    std::shared_ptr<const DecodedWave> load(const QString& path, QString* why = nullptr);

    qint64 bytesHeld() const { return held_; }
    int entries() const { return int(entries_.size()); }

private:
    struct Entry {
        QString path;
        QDateTime modified;
        qint64 size = 0;
        std::shared_ptr<const DecodedWave> wave;
    };
    void evictTo(qint64 budget);

    qint64 budget_;
    qint64 held_ = 0;
    std::list<Entry> entries_; // most recently used first
};
