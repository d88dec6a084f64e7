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
    // Ends the file of every player now playing, with its end notification.
    void finishAll();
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

    // The open file comes to its end.
    void finish();

private:
    SimAudio& audio_;
    Mode mode_ = Mode::NotOpen;
    QString path_;
};
