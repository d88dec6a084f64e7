#include "MediaClipPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

MediaClipPlayer::MediaClipPlayer(QObject *parent)
    : ClipPlayer(parent)
    , player_(new QMediaPlayer(this))
    , audio_(new QAudioOutput(this))
    , video_(new QVideoWidget)
{
    audio_->setVolume(0.5f);
    player_->setAudioOutput(audio_);
    video_->setAspectRatioMode(Qt::IgnoreAspectRatio);
    player_->setVideoOutput(video_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit endOfStream();
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error == QMediaPlayer::NoError)
            return;
        // A clip that cannot play is over: the rotation moves on at its next tick.
        player_->stop();
        emit failed();
    });
}

MediaClipPlayer::~MediaClipPlayer()
{
    player_->stop();
    // The view belongs to the board window once placed; delete it here only if not.
    if (!video_->parent())
        delete video_;
}

QWidget *MediaClipPlayer::view() { return video_; }

void MediaClipPlayer::close()
{
    player_->stop();
    player_->setSource(QUrl());
}

void MediaClipPlayer::open(const QString &path)
{
    player_->setSource(QUrl::fromLocalFile(path));
    player_->play();
}

bool MediaClipPlayer::isPlaying() const
{
    // The end of the clip is reported before the player's state follows.
    return player_->playbackState() == QMediaPlayer::PlayingState && player_->mediaStatus() != QMediaPlayer::EndOfMedia;
}
