#pragma once
#include "WavePlayer.h"

// The mode and play-state numbers that the announcement rules are written in,
// read off a WavePlayer. The only place where the two vocabularies meet.
namespace SoundModes {

// The announcement player's modes.
constexpr int MciNotOpen = 524;
constexpr int MciStopped = 525;
constexpr int MciPlaying = 526;
constexpr int MciPaused = 529;

// The media players' play states.
constexpr int PlayStateStopped = 0;
constexpr int PlayStatePaused = 1;
constexpr int PlayStatePlaying = 2;
constexpr int PlayStateClosed = 6;

inline int mciMode(const WavePlayer& player)
{
    switch (player.mode()) {
    case WavePlayer::Mode::NotOpen:
        return MciNotOpen;
    case WavePlayer::Mode::Stopped:
        return MciStopped;
    case WavePlayer::Mode::Playing:
        return MciPlaying;
    case WavePlayer::Mode::Paused:
        return MciPaused;
    }
    return MciNotOpen;
}

inline int playState(const WavePlayer& player)
{
    switch (player.mode()) {
    case WavePlayer::Mode::NotOpen:
        return PlayStateClosed;
    case WavePlayer::Mode::Stopped:
        return PlayStateStopped;
    case WavePlayer::Mode::Playing:
        return PlayStatePlaying;
    case WavePlayer::Mode::Paused:
        return PlayStatePaused;
    }
    return PlayStateClosed;
}

} // namespace SoundModes
