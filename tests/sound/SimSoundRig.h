#pragma once
#include "SimPlatform.h"
#include "SoundStore.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"

#include <QDir>
#include <QTemporaryDir>

namespace soundtest {

// An empty data folder and the console's sound parts wired as at start-up, on the
// simulated platform: nothing is loaded or started yet.
struct SimSoundRig {
    QString path(const QString& name) const { return QDir(data.path()).filePath(name); }

    QTemporaryDir data;
    SimPlatform sim;
    mSoundMain q;
    frmSoundMain mci{q, sim.createWavePlayer(), data.path()};
    SoundStore store{sim, q, mci, data.path()};
};

} // namespace soundtest
