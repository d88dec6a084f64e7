#pragma once
#include "WavePlayer.h"

#include <QObject>

#include <memory>

class SoundStream;
struct DecodedWave;

// The real player: its files are decoded once (and kept in the stream's cache) and
// played as samples on the program's one audio stream, which every player shares.
// A file that is there but holds no playable sound opens, and reports its failure
// when played, as an event.
class QtWavePlayer : public WavePlayer {
public:
    QtWavePlayer();
    ~QtWavePlayer() override;
    bool open(const QString& path) override;
    void play() override;
    void stop() override;
    void close() override;
    Mode mode() const override { return mode_; }
    QString fileName() const override { return path_; }
    void setVolume(int percent) override;
    void prepare(const QString& path) override;

private:
    std::shared_ptr<SoundStream> stream_;
    // Receives the posted end and failure events; with it they die with the player.
    QObject events_;
    std::shared_ptr<const DecodedWave> wave_;
    QString path_;
    Mode mode_ = Mode::NotOpen;
    int voice_ = 0;
    int volume_ = 100;
    // Counts plays, so an event of a file stopped meanwhile is not taken for the
    // end of the next.
    quint64 generation_ = 0;
};
