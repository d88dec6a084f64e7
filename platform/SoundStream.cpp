#include "SoundStream.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

std::shared_ptr<SoundStream> SoundStream::shared()
{
    static std::weak_ptr<SoundStream> current;
    std::shared_ptr<SoundStream> stream = current.lock();
    if (!stream) {
        stream = std::make_shared<SoundStream>();
        current = stream;
    }
    return stream;
}

SoundStream::SoundStream(Output output) : output_(output)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(250);
    connect(watchdog_, &QTimer::timeout, this, [this] { checkPulling(); });
    // Opened at once, so the first call does not wait for the sink to start.
    if (output_ == Output::Sink)
        openSink();
}

SoundStream::~SoundStream()
{
    for (auto& [id, voice] : voices_)
        delete voice.pace;
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
        delete sink_;
    }
}

bool SoundStream::openSink()
{
    if (sink_)
        return true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        soundOff(QStringLiteral("no audio output"));
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(StreamFormat::Rate);
    format.setChannelCount(StreamFormat::Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    auto* sink = new QAudioSink(device, format, this);
    sink->setBufferSize(qsizetype(StreamFormat::Rate) * StreamFormat::FrameBytes * BufferMs / 1000);
    connect(sink, &QAudioSink::stateChanged, this, [this, sink] { sinkStateChanged(sink); });
    sink->start(this);
    if (sink->state() == QAudio::StoppedState || sink->error() == QAudio::OpenError ||
        sink->error() == QAudio::FatalError) {
        sink->disconnect(this);
        sink->deleteLater();
        soundOff(QStringLiteral("the audio output cannot be opened"));
        return false;
    }
    sink_ = sink;
    return true;
}

void SoundStream::sinkStateChanged(QAudioSink* sink)
{
    if (sink != sink_)
        return;
    if (sink->state() == QAudio::IdleState) {
        // It ran dry (a stall of this thread): make sure it pulls again.
        emit readyRead();
        return;
    }
    // The device is gone (the sound server restarted, say).
    if (sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError)
        dropSink(QStringLiteral("the audio output was lost"));
}

void SoundStream::dropSink(const QString& reason)
{
    // What was playing counts as played, and the next sound opens the sink again.
    QAudioSink* sink = sink_;
    sink_ = nullptr;
    sink->disconnect(this);
    sink->deleteLater();
    soundOff(reason);
    std::vector<int> playing;
    for (const auto& [id, voice] : voices_) {
        if (!voice.pace)
            playing.push_back(id);
    }
    for (int id : playing)
        finish(id);
}

void SoundStream::checkPulling()
{
    const bool streaming = std::any_of(voices_.begin(), voices_.end(), [](const auto& v) { return !v.second.pace; });
    if (!sink_ || !streaming) {
        watchdog_->stop();
        return;
    }
    if (lastPull_.elapsed() > StallMs)
        dropSink(QStringLiteral("the audio output stopped taking samples"));
    else if (lastPull_.elapsed() > 4 * 20)
        emit readyRead();
}

void SoundStream::soundOff(const QString& reason)
{
    static bool told = false;
    if (told)
        return;
    told = true;
    std::fprintf(stderr, "%s: sound is off (%s); announcements keep their timing in silence\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(reason));
}

int SoundStream::start(std::shared_ptr<const DecodedWave> wave, int volume, QObject* receiver,
                       std::function<void()> ended)
{
    const int id = nextId_++;
    Voice& voice = voices_[id];
    voice.wave = std::move(wave);
    voice.volume = std::clamp(volume, 0, 100);
    voice.receiver = receiver;
    voice.ended = std::move(ended);
    const bool streamed = output_ == Output::ReadByCaller || openSink();
    if (voice.wave->frames() == 0 || !streamed) {
        voice.pace = new QTimer;
        voice.pace->setSingleShot(true);
        voice.pace->setTimerType(Qt::PreciseTimer);
        QObject::connect(voice.pace, &QTimer::timeout, this, [this, id] { finish(id); });
        voice.pace->start(int(std::min<qint64>(voice.wave->durationMs(), WaveDecoder::MaxDurationMs)));
    } else if (sink_) {
        // The sink may have stopped pulling when it last ran dry; this wakes it.
        emit readyRead();
        if (!watchdog_->isActive()) {
            lastPull_.start();
            watchdog_->start();
        }
    }
    return id;
}

void SoundStream::stop(int id)
{
    const auto it = voices_.find(id);
    if (it == voices_.end())
        return;
    delete it->second.pace;
    voices_.erase(it);
}

void SoundStream::setVolume(int id, int volume)
{
    const auto it = voices_.find(id);
    if (it != voices_.end())
        it->second.volume = std::clamp(volume, 0, 100);
}

void SoundStream::finish(int id)
{
    const auto it = voices_.find(id);
    if (it == voices_.end())
        return;
    QPointer<QObject> receiver = it->second.receiver;
    std::function<void()> ended = std::move(it->second.ended);
    if (it->second.pace)
        it->second.pace->deleteLater(); // its own timeout may be running this
    voices_.erase(it);
    if (receiver && ended)
        QMetaObject::invokeMethod(receiver, std::move(ended), Qt::QueuedConnection);
}

qint64 SoundStream::readData(char* data, qint64 maxlen)
{
    lastPull_.start();
    qint64 frames = maxlen / StreamFormat::FrameBytes;
    if (frames <= 0)
        return 0;
    // Stop at the first end, so the sound that follows it starts right there.
    for (const auto& [id, voice] : voices_) {
        if (!voice.pace)
            frames = std::min(frames, voice.wave->frames() - voice.frame);
    }
    const std::size_t samples = std::size_t(frames * StreamFormat::Channels);
    mix_.assign(samples, 0);
    std::vector<int> ended;
    for (auto& [id, voice] : voices_) {
        if (voice.pace)
            continue;
        const qint16* from = voice.wave->samples.data() + voice.frame * StreamFormat::Channels;
        for (std::size_t i = 0; i < samples; ++i)
            mix_[i] += qint32(from[i]) * voice.volume / 100;
        voice.frame += frames;
        if (voice.frame >= voice.wave->frames())
            ended.push_back(id);
    }
    for (std::size_t i = 0; i < samples; ++i) {
        const qint16 v = qint16(std::clamp<qint32>(mix_[i], -32768, 32767));
        std::memcpy(data + i * sizeof v, &v, sizeof v); // the sink's buffer need not be aligned
    }
    for (int id : ended)
        finish(id);
    return frames * StreamFormat::FrameBytes;
}
