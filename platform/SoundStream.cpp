#include "SoundStream.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The stream whose audio thread must end before the process's statics go: std::exit
// (the console's way out) destroys Qt's sound backend while that thread still feeds it.
SoundStream* streamAtExit = nullptr;

} // namespace

void SoundStream::endAudioBeforeExit()
{
    if (streamAtExit)
        streamAtExit->stopAudio();
}

namespace {

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The sounds being mixed, shared by the interface thread (which adds, removes and
// sets volumes) and whoever pulls the stream: the audio thread, or a test by hand.
class SoundMix {
public:
    struct Voice {
        std::shared_ptr<const DecodedWave> wave;
        qint64 frame = 0;
        int volume = 100;
    };

    std::mutex lock;
    std::map<int, Voice> voices;

    // Mixes up to maxlen bytes into data; the ends met are posted to the stream, the
    // sounds mixed go to *mixed when given. With follow (the audio thread's), a pull
    // after one that ended a sound first waits, briefly, for the interface thread to
    // have handled that end, so the sound it starts continues the stream at the very
    // next sample.
    qint64 pull(char* data, qint64 maxlen, bool* follow, std::vector<int>* mixed = nullptr);

    // Takes every sound out of the mix: their ids.
    std::vector<int> takeAll();

    // The interface thread has handled the ends posted to it.
    void answer(std::size_t ends);

    // Runs what as an event of the stream's thread, unless the stream is gone.
    void post(std::function<void(SoundStream*)> what);

    // Where ends are posted; null once the stream is gone.
    void setStream(SoundStream* stream)
    {
        std::lock_guard<std::mutex> l(postLock_);
        stream_ = stream;
    }

    // When the stream last showed life: a pull, or sounds queued on an idle stream.
    std::atomic<qint64> lastPullMs{0};

private:
    qint64 mixInto(char* data, qint64 maxlen, std::vector<int>& ended, std::vector<int>* mixed);

    std::condition_variable answered_;
    quint64 endsPosted_ = 0;
    quint64 endsAnswered_ = 0;
    std::vector<qint32> sum_;
    std::mutex postLock_;
    SoundStream* stream_ = nullptr;
};

qint64 SoundMix::pull(char* data, qint64 maxlen, bool* follow, std::vector<int>* mixed)
{
    lastPullMs = nowMs();
    std::vector<int> ended;
    qint64 bytes = 0;
    {
        std::unique_lock<std::mutex> l(lock);
        if (follow && *follow) {
            *follow = false;
            const quint64 posted = endsPosted_;
            answered_.wait_for(l, std::chrono::milliseconds(SoundStream::FollowMs),
                               [&] { return endsAnswered_ >= posted; });
        }
        bytes = mixInto(data, maxlen, ended, mixed);
        endsPosted_ += ended.size();
        if (follow && !ended.empty())
            *follow = true;
    }
    if (!ended.empty())
        post([ended](SoundStream* stream) { stream->finishStreamed(ended); });
    return bytes;
}

void SoundMix::post(std::function<void(SoundStream*)> what)
{
    std::lock_guard<std::mutex> l(postLock_);
    if (stream_) {
        SoundStream* stream = stream_;
        QMetaObject::invokeMethod(stream, [stream, what = std::move(what)] { what(stream); }, Qt::QueuedConnection);
    }
}

void SoundMix::answer(std::size_t ends)
{
    {
        std::lock_guard<std::mutex> l(lock);
        endsAnswered_ += ends;
    }
    answered_.notify_all();
}

std::vector<int> SoundMix::takeAll()
{
    std::lock_guard<std::mutex> l(lock);
    std::vector<int> ids;
    for (const auto& [id, voice] : voices)
        ids.push_back(id);
    voices.clear();
    return ids;
}

qint64 SoundMix::mixInto(char* data, qint64 maxlen, std::vector<int>& ended, std::vector<int>* mixed)
{
    qint64 frames = maxlen / StreamFormat::FrameBytes;
    if (frames <= 0)
        return 0;
    // Stop at the first end, so the sound that follows it starts right there.
    for (const auto& [id, voice] : voices)
        frames = std::min(frames, voice.wave->frames() - voice.frame);
    const std::size_t samples = std::size_t(frames * StreamFormat::Channels);
    sum_.assign(samples, 0);
    for (auto& [id, voice] : voices) {
        const qint16* from = voice.wave->samples.data() + voice.frame * StreamFormat::Channels;
        for (std::size_t i = 0; i < samples; ++i)
            sum_[i] += qint32(from[i]) * voice.volume / 100;
        voice.frame += frames;
        if (mixed)
            mixed->push_back(id);
        if (voice.frame >= voice.wave->frames())
            ended.push_back(id);
    }
    for (int id : ended)
        voices.erase(id);
    for (std::size_t i = 0; i < samples; ++i) {
        const qint16 v = qint16(std::clamp<qint32>(sum_[i], -32768, 32767));
        std::memcpy(data + i * sizeof v, &v, sizeof v); // the sink's buffer need not be aligned
    }
    return frames * StreamFormat::FrameBytes;
}

// The sink's side, on the audio thread: the QAudioSink and the device it pulls.
// What happens to the sink is told to the stream as events.
class SinkFeeder : public QIODevice {
public:
    explicit SinkFeeder(std::shared_ptr<SoundMix> mix) : mix_(std::move(mix))
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    void openSink(const QAudioDevice& device);
    // Gives the sink up (a stall); the stream hears when it is gone.
    void dropSink();
    // The stream is closing: the sink goes now, and no other is opened. Whatever the
    // sink's destructor runs of our events finds no sink.
    void closeDown()
    {
        closing_ = true;
        if (QAudioSink* sink = std::exchange(sink_, nullptr)) {
            sink->disconnect(this);
            sink->stop(); // a feed the sink queued for itself then finds it stopped
            delete sink;
        }
    }
    // Drops what the sink holds ahead of the loudspeaker, so the stopped sound falls
    // silent now. Sounds in it that nobody heard yet start again from their first
    // sample. A sound already heard in part is never cut for it: the stopped one's
    // last moments then play out beside it.
    void flushSink(int stopped);

    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool startSink();
    // Lets the sink go. Qt's sink runs the event loop inside its destructor, so it is
    // stopped here (it takes nothing more from us) and deleted later from the loop,
    // never from inside one of our own events, which that loop could run again.
    void discardSink();
    void stateChanged();
    void lose(const QString& reason);

    std::shared_ptr<SoundMix> mix_;
    QAudioSink* sink_ = nullptr;
    qint64 fedFrames_ = 0; // since the sink last started
    // Each sound's first and last frame handed to the sink, counted as fedFrames_.
    std::map<int, std::pair<qint64, qint64>> fedSpans_;
    bool follow_ = false;
    bool restarting_ = false;
    bool closing_ = false;
};

void SinkFeeder::discardSink()
{
    QAudioSink* sink = std::exchange(sink_, nullptr);
    if (!sink)
        return;
    sink->disconnect(this);
    sink->stop();
    sink->deleteLater();
}

bool SinkFeeder::startSink()
{
    fedFrames_ = 0;
    fedSpans_.clear();
    restarting_ = true;
    sink_->start(this);
    restarting_ = false;
    return !(sink_->state() == QAudio::StoppedState || sink_->error() == QAudio::OpenError ||
             sink_->error() == QAudio::FatalError);
}

void SinkFeeder::openSink(const QAudioDevice& device)
{
    if (sink_ || closing_)
        return;
    QAudioFormat format;
    format.setSampleRate(StreamFormat::Rate);
    format.setChannelCount(StreamFormat::Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    // Without a parent: Qt gives the sink's own backend object the sink's parent, and
    // that parent would then delete it a second time.
    sink_ = new QAudioSink(device, format);
    sink_->setBufferSize(qsizetype(StreamFormat::Rate) * StreamFormat::FrameBytes * SoundStream::BufferMs / 1000);
    connect(sink_, &QAudioSink::stateChanged, this, [this] { stateChanged(); });
    const bool ok = startSink();
    if (!ok)
        discardSink();
    mix_->post([ok](SoundStream* stream) {
        stream->sinkOpened(ok, QStringLiteral("the audio output cannot be opened"));
    });
}

void SinkFeeder::dropSink()
{
    discardSink();
    mix_->post([](SoundStream* stream) { stream->sinkDropped(); });
}

qint64 SinkFeeder::readData(char* data, qint64 maxlen)
{
    std::vector<int> mixed;
    const qint64 bytes = mix_->pull(data, maxlen, &follow_, &mixed);
    const qint64 from = fedFrames_;
    fedFrames_ += bytes / StreamFormat::FrameBytes;
    for (int id : mixed)
        fedSpans_.try_emplace(id, from, from).first->second.second = fedFrames_;
    // Only what the sink may still hold matters to a flush.
    const qint64 held = qint64(StreamFormat::Rate) * SoundStream::BufferMs / 1000;
    std::erase_if(fedSpans_, [&](const auto& span) { return span.second.second < fedFrames_ - 4 * held; });
    return bytes;
}

void SinkFeeder::flushSink(int stopped)
{
    if (!sink_)
        return;
    const qint64 played = std::min(fedFrames_, sink_->processedUSecs() * StreamFormat::Rate / 1000000);
    std::vector<int> unheard;
    for (const auto& [id, span] : fedSpans_) {
        if (id == stopped || span.second <= played)
            continue;
        if (span.first < played)
            return; // heard in part: dropping the rest would cut a hole in it
        unheard.push_back(id);
    }
    {
        std::lock_guard<std::mutex> l(mix_->lock);
        for (int id : unheard) {
            if (!mix_->voices.count(id))
                return; // it has ended, unheard: nothing could play it again
        }
        for (int id : unheard)
            mix_->voices[id].frame = 0;
    }
    // Stopping the sink ends its server stream, and with it what that stream held.
    restarting_ = true;
    sink_->stop();
    restarting_ = false;
    if (!startSink())
        lose(QStringLiteral("the audio output cannot be opened"));
}

void SinkFeeder::stateChanged()
{
    if (!sink_ || restarting_)
        return;
    if (sink_->state() == QAudio::IdleState) {
        // It ran dry: make sure it pulls again.
        emit readyRead();
        return;
    }
    // The device is gone (the sound server restarted, say).
    if (sink_->state() == QAudio::StoppedState && sink_->error() != QAudio::NoError)
        lose(QStringLiteral("the audio output was lost"));
}

void SinkFeeder::lose(const QString& reason)
{
    discardSink();
    mix_->post([reason](SoundStream* stream) { stream->sinkLost(reason); });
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
    // A sound server that has stopped answering can hold the audio thread in an
    // open for good: the program does not wait for it to end.
    if (audio->wait(3000))
        delete audio;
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
    if (nowMs() - mix_->lastPullMs <= StallMs)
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
            mix_->lastPullMs = nowMs();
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
