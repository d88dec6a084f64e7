#include "SoundStream.h"
#include "SinkFeeder.h"
#include "SoundMix.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The stream whose audio thread must end before the process's statics go: std::exit
// (the console's way out) destroys Qt's sound backend while that thread still feeds it.
SoundStream* streamAtExit = nullptr;
// Set once an audio thread was left behind, held by a sound server that stopped
// answering: the sound library must then never be torn down under it.
bool audioLeftBehind = false;

} // namespace

bool SoundStream::endAudioBeforeExit()
{
    if (streamAtExit)
        streamAtExit->stopAudio();
    return !audioLeftBehind;
}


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

SoundStream::SoundStream(Output output) : output_(output), mix_(std::make_shared<SoundMix>())
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    mix_->setStream(this);
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(250);
    connect(watchdog_, &QTimer::timeout, this, [this] { checkPulling(); });
    if (output_ == Output::Sink) {
        audio_ = new QThread;
        audio_->setObjectName(QStringLiteral("audio"));
        feeder_ = new SinkFeeder(mix_);
        feeder_->moveToThread(audio_);
        audio_->start();
        // Opened at once, so the first call does not wait for the sink to start.
        requestSink();
        streamAtExit = this;
    }
}

SoundStream::~SoundStream()
{
    if (streamAtExit == this)
        streamAtExit = nullptr;
    mix_->setStream(nullptr);
    for (auto& [id, listener] : listeners_)
        delete listener.pace;
    stopAudio();
}

void SoundStream::stopAudio()
{
    QThread* audio = std::exchange(audio_, nullptr);
    SinkFeeder* feeder = std::exchange(feeder_, nullptr);
    if (!audio)
        return;
    sink_ = Sink::Off;
    QMetaObject::invokeMethod(
        feeder,
        [feeder, audio] {
            // On the thread they live on.
            feeder->closeDown();
            delete feeder;
            audio->quit();
        },
        Qt::QueuedConnection);
    // A sound server that has stopped answering can hold the audio thread in a call
    // into the sound library for good: the program does not wait for it to end.
    if (audio->wait(EndWaitMs))
        delete audio;
    else
        audioLeftBehind = true;
}

void SoundStream::requestSink()
{
    if (!feeder_)
        return; // the audio thread has ended: sounds are paced
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        soundOff(QStringLiteral("no audio output"));
        return;
    }
    sink_ = Sink::Opening;
    QMetaObject::invokeMethod(feeder_, [feeder = feeder_, device] { feeder->openSink(device); }, Qt::QueuedConnection);
}

void SoundStream::sinkOpened(bool ok, const QString& reason)
{
    if (sink_ != Sink::Opening)
        return; // given up meanwhile: the drop that follows settles it
    if (ok) {
        sink_ = Sink::Up;
        return;
    }
    sink_ = Sink::Off;
    soundOff(reason);
    // The sounds that waited for it keep their time, in silence.
    std::vector<std::pair<int, qint64>> waiting;
    {
        std::lock_guard<std::mutex> l(mix_->lock);
        for (const auto& [id, voice] : mix_->voices)
            waiting.emplace_back(id, voice.wave->durationMs());
        mix_->voices.clear();
    }
    for (const auto& [id, ms] : waiting)
        pace(id, ms);
}

void SoundStream::sinkLost(const QString& reason)
{
    if (sink_ != Sink::Up && sink_ != Sink::Opening)
        return;
    // What was playing counts as played, and the next sound opens the sink again.
    sink_ = Sink::Off;
    soundOff(reason);
    for (int id : mix_->takeAll())
        finish(id);
}

void SoundStream::sinkDropped()
{
    if (sink_ == Sink::Stalled)
        sink_ = Sink::Off;
}

void SoundStream::checkPulling()
{
    bool streaming = false;
    {
        std::lock_guard<std::mutex> l(mix_->lock);
        streaming = !mix_->voices.empty();
    }
    if (!streaming || (sink_ != Sink::Up && sink_ != Sink::Opening)) {
        watchdog_->stop();
        return;
    }
    if (SoundMix::nowMs() - mix_->lastPullMs <= StallMs)
        return;
    // The sound server takes nothing and says nothing (frozen, say): the sounds count
    // as played, and later ones are paced until the audio thread has let the sink go.
    sink_ = Sink::Stalled;
    soundOff(QStringLiteral("the audio output stopped taking samples"));
    if (feeder_)
        QMetaObject::invokeMethod(feeder_, [feeder = feeder_] { feeder->dropSink(); }, Qt::QueuedConnection);
    for (int id : mix_->takeAll())
        finish(id);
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
    Listener& listener = listeners_[id];
    listener.receiver = receiver;
    listener.ended = std::move(ended);
    if (wave->frames() == 0) {
        pace(id, 0);
        return id;
    }
    if (output_ == Output::Sink) {
        if (sink_ == Sink::Off)
            requestSink();
        if (sink_ == Sink::Off || sink_ == Sink::Stalled) {
            pace(id, wave->durationMs());
            return id;
        }
        if (!watchdog_->isActive()) {
            mix_->lastPullMs = SoundMix::nowMs();
            watchdog_->start();
        }
    }
    std::lock_guard<std::mutex> l(mix_->lock);
    mix_->voices[id] = SoundMix::Voice{std::move(wave), 0, std::clamp(volume, 0, 100)};
    return id;
}

void SoundStream::pace(int id, qint64 ms)
{
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id] { finish(id); });
    timer->start(int(std::min<qint64>(ms, WaveDecoder::MaxDurationMs)));
    listeners_[id].pace = timer;
}

void SoundStream::stop(int id)
{
    const auto it = listeners_.find(id);
    if (it == listeners_.end())
        return;
    delete it->second.pace;
    listeners_.erase(it);
    bool heard = false;
    {
        std::lock_guard<std::mutex> l(mix_->lock);
        const auto voice = mix_->voices.find(id);
        if (voice != mix_->voices.end()) {
            heard = voice->second.frame > 0;
            mix_->voices.erase(voice);
        }
    }
    if (heard && sink_ == Sink::Up && feeder_)
        QMetaObject::invokeMethod(feeder_, [feeder = feeder_, id] { feeder->flushSink(id); }, Qt::QueuedConnection);
}

void SoundStream::setVolume(int id, int volume)
{
    std::lock_guard<std::mutex> l(mix_->lock);
    const auto it = mix_->voices.find(id);
    if (it != mix_->voices.end())
        it->second.volume = std::clamp(volume, 0, 100);
}

void SoundStream::finishStreamed(const std::vector<int>& ids)
{
    const std::shared_ptr<SoundMix> mix = mix_; // an end may close the last player
    for (int id : ids)
        finish(id);
    // Only now: the sounds those ends started are in the mix.
    mix->answer(ids.size());
}

void SoundStream::finish(int id)
{
    const auto it = listeners_.find(id);
    if (it == listeners_.end())
        return;
    QPointer<QObject> receiver = it->second.receiver;
    std::function<void()> ended = std::move(it->second.ended);
    if (it->second.pace)
        it->second.pace->deleteLater(); // its own timeout may be running this
    listeners_.erase(it);
    if (receiver && ended)
        ended();
}

qint64 SoundStream::readData(char* data, qint64 maxlen)
{
    return mix_->pull(data, maxlen, nullptr);
}
