#include "SimWavePlayer.h"

#include <QFileInfo>

#include <algorithm>

void SimAudio::finishAll()
{
    const auto now = players; // an end handler may create or drop players
    for (SimWavePlayer* p : now) {
        if (std::find(players.begin(), players.end(), p) != players.end() && p->mode() == WavePlayer::Mode::Playing)
            p->finish();
    }
}

int SimAudio::playingNow() const
{
    return int(std::count_if(players.begin(), players.end(),
                             [](const SimWavePlayer* p) { return p->mode() == WavePlayer::Mode::Playing; }));
}

SimWavePlayer::SimWavePlayer(SimAudio& audio) : audio_(audio)
{
    audio_.players.push_back(this);
}

SimWavePlayer::~SimWavePlayer()
{
    audio_.players.erase(std::remove(audio_.players.begin(), audio_.players.end(), this), audio_.players.end());
}

bool SimWavePlayer::open(const QString& path)
{
    close();
    if (!QFileInfo(path).isFile())
        return false;
    path_ = path;
    mode_ = Mode::Stopped;
    return true;
}

void SimWavePlayer::play()
{
    if (mode_ == Mode::NotOpen)
        return;
    mode_ = Mode::Playing;
    audio_.played << path_;
    audio_.mostPlayingAtOnce = std::max(audio_.mostPlayingAtOnce, audio_.playingNow());
}

void SimWavePlayer::stop()
{
    if (mode_ != Mode::NotOpen)
        mode_ = Mode::Stopped;
}

void SimWavePlayer::close()
{
    mode_ = Mode::NotOpen;
    path_.clear();
}

void SimWavePlayer::finish()
{
    if (mode_ != Mode::Playing)
        return;
    mode_ = Mode::Stopped;
    if (audio_.unplayable.contains(path_)) {
        if (onFailed)
            onFailed();
        return;
    }
    if (onEnded)
        onEnded();
}
