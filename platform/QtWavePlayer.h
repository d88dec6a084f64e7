#pragma once
#include "WavePlayer.h"

#include <QPointer>

#include <deque>

class QAudioOutput;
class QMediaPlayer;

// The real player: Qt Multimedia (GStreamer). Each file gets a fresh media player,
// so an error left by one file never sticks to the next. Loading a file takes
// GStreamer a while, so files announced by prepare() are loaded ahead on players
// of their own, and open() takes such a player when its file comes.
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
    void prepare(const QString& path) override;

    // How many files are loaded ahead at most.
    static constexpr std::size_t kPrepared = 6;

private:
    struct Prepared {
        QString path;
        QPointer<QMediaPlayer> player;
    };
    QMediaPlayer* load(const QString& absolutePath);
    void setOutputVolume(QMediaPlayer* player);

    QPointer<QMediaPlayer> player_;
    QString path_;
    int volume_ = 100;
    std::deque<Prepared> prepared_;
};
