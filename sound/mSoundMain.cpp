#include "mSoundMain.h"

#include "SoundSettings.h"

#include <QDir>
#include <QFile>

void mSoundMain::InitSoundQueue()
{
    SoundQueueWrite = 1;
    SoundQueueRead = 1;
    SoundQueue.fill(SoundQueueItem{});
}

void mSoundMain::LoadSoundTables(const SoundSettings& settings, const QString& dataDir)
{
    const QDir dir(dataDir);
    for (int list = 0; list < kLanguages; ++list) {
        const QList<QByteArray>& entries = settings.lstSpeaKer[list];
        for (int i = 0; i < kCodes; ++i) {
            const QByteArray path = i < entries.size() ? entries[i] : QByteArray();
            SpeakerTable[list][i] = path.isEmpty() ? QString() : dir.absoluteFilePath(QFile::decodeName(path));
        }
    }
}

int mSoundMain::pendingCount() const
{
    int n = 0;
    for (int i = 1; i <= kQueueSize; ++i)
        n += SoundQueue[i].Pending != 0;
    return n;
}

bool mSoundMain::IsSoundQueueEmpty() const
{
    return pendingCount() == 0;
}

bool mSoundMain::queueCodes(const qint16* codes, int count, qint16 language)
{
    if (count <= 0)
        return true;
    // Only free records are written: a record still pending is never overwritten.
    int w = SoundQueueWrite;
    for (int i = 0; i < count; ++i) {
        if (SoundQueue[w].Pending)
            return false;
        w = w % kQueueSize + 1;
    }
    for (int i = 0; i < count; ++i) {
        SoundQueue[SoundQueueWrite] = SoundQueueItem{codes[i], 1, language};
        if (++SoundQueueWrite > kQueueSize)
            SoundQueueWrite = 1;
    }
    return true;
}

std::optional<QString> mSoundMain::takeNext()
{
    for (;;) {
        if (SoundQueueRead > kQueueSize)
            SoundQueueRead = 1;
        SoundQueueItem& item = SoundQueue[SoundQueueRead];
        if (!item.Pending)
            return std::nullopt;
        item.Pending = 0;
        ++SoundQueueRead;
        // A code with no table entry is dropped; the step goes on with the next record.
        if (item.SoundCode >= 0 && item.SoundCode < kCodes)
            return SpeakerTable[tableOf(item.LangCode)][item.SoundCode];
    }
}

QStringList mSoundMain::upcomingFiles(int max) const
{
    QStringList files;
    int r = SoundQueueRead;
    for (int seen = 0; seen < kQueueSize && files.size() < max; ++seen, ++r) {
        if (r > kQueueSize)
            r = 1;
        const SoundQueueItem& item = SoundQueue[r];
        if (!item.Pending)
            break;
        if (item.SoundCode >= 0 && item.SoundCode < kCodes)
            files << SpeakerTable[tableOf(item.LangCode)][item.SoundCode];
    }
    return files;
}

int mSoundMain::tableOf(int language)
{
    switch (language) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}
