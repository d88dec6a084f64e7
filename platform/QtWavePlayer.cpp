#include "QtWavePlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

QtWavePlayer::~QtWavePlayer()
{
    close();
}

bool QtWavePlayer::open(const QString& path)
{
    close();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    player_ = new QMediaPlayer;
    output_ = new QAudioOutput(player_);
    player_->setAudioOutput(output_);
    QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia && onEnded)
            onEnded();
    });
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    path_ = path;
    return true;
}

void QtWavePlayer::play()
{
    if (player_)
        player_->play();
}

void QtWavePlayer::stop()
{
    if (player_)
        player_->stop();
}

void QtWavePlayer::close()
{
    path_.clear();
    if (!player_)
        return;
    // The end handler may open the next file on this very player: let the old
    // one finish its signal before it goes.
    player_->disconnect();
    player_->stop();
    player_->deleteLater();
    player_ = nullptr;
    output_ = nullptr;
}

WavePlayer::Mode QtWavePlayer::mode() const
{
    if (!player_)
        return Mode::NotOpen;
    switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
        return Mode::Playing;
    case QMediaPlayer::PausedState:
        return Mode::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return Mode::Stopped;
}
