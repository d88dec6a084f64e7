#pragma once
#include "WavePlayer.h"

#include <QStringList>

#include <vector>

// Shared by every simulated player of one platform: what was played, in order,
// and the players alive now, so a test can end a file as the real player would.
class SimAudio {
public:
    QStringList played;                       // paths, one per play() of an open file
    std::vector<class SimWavePlayer*> players; // alive, in creation order
    QStringList unplayable;                   // files that open but fail when played
    int mostPlayingAtOnce = 0;                // the most players sounding together so far
    // Ends the file of every player now playing, with its end notification (or its
    // failure notification for an unplayable file).
    void finishAll();
    int playingNow() const;
};

// A player that plays instantly and silently. A file opens when it exists on disk.
class SimWavePlayer : public WavePlayer {
public:
    explicit SimWavePlayer(SimAudio& audio);
    ~SimWavePlayer() override;
    bool open(const QString& path) override;
    void play() override;
    void stop() override;
    void close() override;
    Mode mode() const override { return mode_; }
    QString fileName() const override { return path_; }
    void setVolume(int percent) override { volume = percent; }

    // The open file comes to its end.
    void finish();

    int volume = 100;

private:
    SimAudio& audio_;
    Mode mode_ = Mode::NotOpen;
    QString path_;
};
