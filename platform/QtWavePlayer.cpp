#include "QtWavePlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {

void dispose(QMediaPlayer* player)
{
    if (!player)
        return;
    // The end handler may open the next file on this very player: let the old
    // one finish its signal before it goes.
    player->disconnect();
    player->stop();
    player->deleteLater();
}

} // namespace

QtWavePlayer::~QtWavePlayer()
{
    close();
    for (Prepared& p : prepared_)
        dispose(p.player);
}

QMediaPlayer* QtWavePlayer::load(const QString& absolutePath)
{
    auto* player = new QMediaPlayer;
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    setOutputVolume(player);
    player->setSource(QUrl::fromLocalFile(absolutePath));
    return player;
}

void QtWavePlayer::setOutputVolume(QMediaPlayer* player)
{
    if (player && player->audioOutput())
        player->audioOutput()->setVolume(float(volume_) / 100.0f);
}

void QtWavePlayer::prepare(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return;
    for (const Prepared& p : prepared_) {
        if (p.path == path && p.player)
            return;
    }
    prepared_.push_back({path, load(info.absoluteFilePath())});
    while (prepared_.size() > kPrepared) {
        dispose(prepared_.front().player);
        prepared_.pop_front();
    }
}

bool QtWavePlayer::open(const QString& path)
{
    close();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    for (auto it = prepared_.begin(); it != prepared_.end(); ++it) {
        if (it->path != path)
            continue;
        QMediaPlayer* ready = it->player;
        prepared_.erase(it);
        // One that failed while loading (its error went unheard) is loaded afresh.
        if (ready && ready->error() == QMediaPlayer::NoError)
            player_ = ready;
        else
            dispose(ready);
        break;
    }
    if (!player_)
        player_ = load(info.absoluteFilePath());
    setOutputVolume(player_);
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
    path_ = path;
    return true;
}

void QtWavePlayer::setVolume(int percent)
{
    volume_ = qBound(0, percent, 100);
    setOutputVolume(player_);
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
    dispose(player_);
    player_ = nullptr;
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
