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
    output_->setVolume(float(volume_) / 100.0f);
    player_->setAudioOutput(output_);
    QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia && onEnded)
            onEnded();
    });
    // A file that cannot be played reports once, and never from inside open() or
    // play(): a handler that moves on to the next file must not run nested there.
    QMediaPlayer* const p = player_;
    QObject::connect(player_, &QMediaPlayer::errorOccurred, player_, [this, p] {
        if (p->property("failReported").toBool())
            return;
        p->setProperty("failReported", true);
        QMetaObject::invokeMethod(
            p,
            [this, p] {
                if (player_ == p && onFailed)
                    onFailed();
            },
            Qt::QueuedConnection);
    });
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    path_ = path;
    return true;
}

void QtWavePlayer::setVolume(int percent)
{
    volume_ = qBound(0, percent, 100);
    if (output_)
        output_->setVolume(float(volume_) / 100.0f);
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
