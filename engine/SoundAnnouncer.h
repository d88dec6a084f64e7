#pragma once
#include "CallAnnouncer.h"

class SoundStore;
class mSoundMain;

// The handlers' view of the voice announcements, over the sound settings and queue.
class SoundAnnouncer : public CallAnnouncer {
public:
    SoundAnnouncer(SoundStore& store, mSoundMain& sound) : store_(store), sound_(sound) {}

    bool languageEnabled(int language) const override;
    bool version2() const override;
    qint16 NextCount() const override;
    void setNextCount(qint16 count) override;
    bool PlayFormatNewNotify(const QByteArray& text, quint8 language) override;
    bool PlayCallNewModify(const QByteArray& text, quint8 language) override;

private:
    SoundStore& store_;
    mSoundMain& sound_;
};
