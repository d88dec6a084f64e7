#include "QtWavePlayer.h"

#include "SoundStream.h"

#include <QFileInfo>

QtWavePlayer::QtWavePlayer() : stream_(SoundStream::shared()) {}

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
    path_ = path;
    wave_ = stream_->cache().load(path);
    mode_ = Mode::Stopped;
    return true;
}

void QtWavePlayer::prepare(const QString& path)
{
    stream_->cache().load(path);
}

void QtWavePlayer::play()
{
    if (mode_ != Mode::Stopped)
        return;
    mode_ = Mode::Playing;
    const quint64 generation = ++generation_;
    if (!wave_) {
        QMetaObject::invokeMethod(
            &events_,
            [this, generation] {
                if (generation != generation_)
                    return;
                mode_ = Mode::Stopped;
                if (onFailed)
                    onFailed();
            },
            Qt::QueuedConnection);
        return;
    }
    voice_ = stream_->start(wave_, volume_, &events_, [this, generation] {
        if (generation != generation_)
            return;
        voice_ = 0;
        mode_ = Mode::Stopped;
        if (onEnded)
            onEnded();
    });
}

void QtWavePlayer::stop()
{
    ++generation_;
    stream_->stop(voice_);
    voice_ = 0;
    if (mode_ != Mode::NotOpen)
        mode_ = Mode::Stopped;
}

void QtWavePlayer::close()
{
    stop();
    mode_ = Mode::NotOpen;
    path_.clear();
    wave_.reset();
}

void QtWavePlayer::setVolume(int percent)
{
    volume_ = qBound(0, percent, 100);
    stream_->setVolume(voice_, volume_);
}
