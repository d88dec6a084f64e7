#include "SoundAnnouncer.h"

#include "SoundStore.h"
#include "mSoundMain.h"

bool SoundAnnouncer::languageEnabled(int language) const
{
    if (language < 0 || language >= mSoundMain::kLanguages)
        return false;
    // A language's box has the index of its speaker table (the codes cross).
    return store_.settings().chkLanguage[std::size_t(mSoundMain::tableOf(language))] == 1;
}

bool SoundAnnouncer::version2() const
{
    return store_.settings().chkVersion == 1;
}

qint16 SoundAnnouncer::NextCount() const
{
    return sound_.NextCount;
}

void SoundAnnouncer::setNextCount(qint16 count)
{
    sound_.NextCount = count;
}

bool SoundAnnouncer::PlayFormatNewNotify(const QByteArray& text, quint8 language)
{
    return store_.PlayFormatNewNotify(text, language);
}

bool SoundAnnouncer::PlayCallNewModify(const QByteArray& text, quint8 language)
{
    return store_.PlayCallNewModify(text, language);
}
