#pragma once
#include "QtWavePlayer.h"
#include "SoundSettings.h"
#include "SoundTestSupport.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"

#include <memory>

namespace soundtest {

// The sound queue and its player form on the real player, timed, with the
// settings' wave files under dir: ready for a sentence to be queued and started.
struct RealSoundRig {
    RealSoundRig(const SoundSettings& settings, const QString& dir)
    {
        q.LoadSoundTables(settings, dir);
        q.InitSoundQueue();
        auto timed = std::make_unique<TimedWavePlayer>(std::make_unique<QtWavePlayer>());
        player = timed.get();
        mci = std::make_unique<frmSoundMain>(q, std::move(timed), dir);
        mci->Snd_init();
    }

    mSoundMain q;
    TimedWavePlayer* player = nullptr;
    std::unique_ptr<frmSoundMain> mci;
};

} // namespace soundtest
