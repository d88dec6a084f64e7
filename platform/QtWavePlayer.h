#pragma once
#include "WavePlayer.h"

#include <QPointer>

class QAudioOutput;
class QMediaPlayer;

// The real player: Qt Multimedia (GStreamer). Each file gets a fresh media player,
// so an error left by one file never sticks to the next.
class QtWavePlayer : public WavePlayer {
public:
    QtWavePlayer() = default;
    ~QtWavePlayer() override;
    bool open(const QString& path) override;
    void play() override;
    void stop() override;
    void close() override;
    Mode mode() const override;
    QString fileName() const override { return path_; }
    void setVolume(int percent) override;

private:
    QPointer<QMediaPlayer> player_;
    QPointer<QAudioOutput> output_;
    QString path_;
    int volume_ = 100;
};
