#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

class SoundSettings;

// One pending sound of the announcement ring.
struct SoundQueueItem {
    qint16 SoundCode = 0; // index into a speaker table, 0 to 50
    qint16 Pending = 0;   // 1: still to be played
    qint16 LangCode = 0;  // 0 Vietnamese, 1 Chinese, 2 English
};

// The program-wide announcement state: the ring of pending sounds with its write and
// read indexes, the three speaker tables (wave file per sound code and language), the
// count of calls since the last announcement, and the state of a TestFull run.
//
// The ring never overwrites a pending record: a block (a chime, a sentence) that does
// not fit whole is dropped whole, so a full ring loses the newest call, never half of
// an older one.
class mSoundMain {
public:
    static constexpr int kQueueSize = 200;
    static constexpr int kCodes = 51; // sound codes 0 to 50
    static constexpr int kLanguages = 3;

    // Sound codes with a meaning of their own.
    static constexpr qint16 kCodeOpening = 10;
    static constexpr qint16 kCodeBeforeCounter = 11;
    static constexpr qint16 kCodeChime = 15;
    static constexpr qint16 kCodeBeforeFloor = 16;
    static constexpr qint16 kCodeChineseEnd = 17;
    static constexpr qint16 kCodeJoinedNumberOffset = 11; // counter 10..39 -> code 21..50

    // Records 1 to 200; index 0 is not used.
    std::array<SoundQueueItem, kQueueSize + 1> SoundQueue{};
    qint16 SoundQueueWrite = 1; // 1 to 200
    qint16 SoundQueueRead = 1;  // 1 to 201 (201 wraps at the next step)
    // [table][code]: the wave file, resolved against the data folder; empty for none.
    std::array<std::array<QString, kCodes>, kLanguages> SpeakerTable;
    qint16 NextCount = 0;
    bool TestFullMode = false;
    qint16 TestFullIndex = 0;

    void InitSoundQueue();
    // Copies the three speaker lists (entries 0 to 50) into the tables. Relative
    // paths are taken from dataDir.
    void LoadSoundTables(const SoundSettings& settings, const QString& dataDir);
    bool IsSoundQueueEmpty() const;
    int pendingCount() const;

    // Appends count codes in language as one block; false (nothing written) when
    // the ring has no room for all of them.
    bool queueCodes(const qint16* codes, int count, qint16 language);

    // One player step's take: the wave file of the record at the read index, which
    // stops being pending, the index moving past it. Records with a code outside
    // 0 to 50 are passed over the same way. No value when the record at the read
    // index is not pending (the index then stays).
    std::optional<QString> takeNext();
    // The wave files of the next pending records (at most max), in playing order,
    // without taking them.
    QStringList upcomingFiles(int max) const;

    // The table a language code reads: 0 -> 0, 1 (Chinese) -> 2, 2 (English) -> 1,
    // anything else -> 0.
    static int tableOf(int language);
};
