#include "SoundStream.h"
#include "SinkFeeder.h"
#include "SoundMix.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The stream whose audio threads must end before the process's statics go: std::exit
// (the console's way out) would destroy what such a thread still uses.
SoundStream* streamAtExit = nullptr;
// Set once an audio thread was left behind: what it uses must then never be torn
// down under it.
bool audioLeftBehind = false;
// Whether stderr was last told that sound is off: it hears once when sound goes off
// and once when it comes back, not at every sound in between.
bool toldOff = false;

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

SoundStream::SoundStream(Output output) : output_(output)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    lanes_.resize(output_ == Output::Sink ? Lanes : 1);
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        lanes_[i].mix = std::make_shared<SoundMix>(int(i));
        lanes_[i].mix->setStream(this);
    }
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(250);
    connect(watchdog_, &QTimer::timeout, this, [this] { checkPulling(); });
    if (output_ == Output::Sink) {
        // A thread per sink: a sound beside another, or a stop's drop, never holds
        // the others' feeding.
        for (Lane& lane : lanes_) {
            SinkFeeder* feeder = new SinkFeeder(lane.mix);
            lane.feeder = feeder;
            lane.audio = QThread::create([feeder] {
                feeder->run();
                delete feeder;
            });
            lane.audio->setObjectName(QStringLiteral("audio"));
            lane.audio->start();
        }
        // The first opened at once, so the first call does not wait for it; the
        // others when a sound first plays beside another.
        requestSink(lanes_.front());
        streamAtExit = this;
    }
}

SoundStream::~SoundStream()
{
    if (streamAtExit == this)
        streamAtExit = nullptr;
    for (Lane& lane : lanes_)
        lane.mix->setStream(nullptr);
    for (auto& [id, listener] : listeners_)
        delete listener.pace;
    stopAudio();
}

void SoundStream::stopAudio()
{
    std::vector<QThread*> ending;
    for (Lane& lane : lanes_) {
        QThread* audio = std::exchange(lane.audio, nullptr);
        SinkFeeder* feeder = std::exchange(lane.feeder, nullptr);
        lane.sink = Sink::Off;
        if (!audio)
            continue;
        feeder->post([feeder] { feeder->closeDown(); }); // its thread then deletes it
        ending.push_back(audio);
    }
    // Nothing on an audio thread waits for the sound server, so each ends within
    // milliseconds; still, a stalled machine is not waited for beyond the bound.
    QDeadlineTimer deadline(EndWaitMs);
    for (QThread* audio : ending) {
        if (audio->wait(deadline))
            delete audio;
        else
            audioLeftBehind = true;
    }
}

int SoundStream::laneFor(const QObject* receiver) const
{
    if (lanes_.size() == 1)
        return 0;
    // A lane is another's while another player's sound is on it, or may still be
    // held in its sink.
    const qint64 now = SoundMix::nowMs();
    std::vector<bool> others(lanes_.size(), false);
    for (std::size_t i = 0; i < lanes_.size(); ++i)
        others[i] = lanes_[i].lastReceiver && lanes_[i].lastReceiver != receiver && now < lanes_[i].heldUntilMs;
    for (const auto& [id, listener] : listeners_) {
        if (listener.receiver.data() == receiver)
            return listener.lane;
        others[std::size_t(listener.lane)] = true;
    }
    int free = -1;
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        if (others[i])
            continue;
        if (lanes_[i].lastReceiver == receiver)
            return int(i); // where its sound before this one played
        if (free < 0)
            free = int(i);
    }
    // More players at once than lanes: they share the first, and a stop among them
    // may let the stopped sound's last moments play out.
    return free < 0 ? 0 : free;
}

void SoundStream::requestSink(Lane& lane)
{
    if (!lane.feeder)
        return; // the audio thread has ended: sounds are paced
    // Asked of the server each time: one that was missing or gone may be back.
    lane.sink = Sink::Opening;
    lane.feeder->post([feeder = lane.feeder, attempt = ++lane.attempt] { feeder->openSink(attempt); });
}

void SoundStream::sinkOpened(int index, quint64 attempt, bool ok, const QString& what)
{
    Lane& lane = lanes_[std::size_t(index)];
    if (attempt != lane.attempt || (lane.sink != Sink::Opening && lane.sink != Sink::Waiting))
        return; // an answer to an attempt given up since
    if (ok) {
        lane.sink = Sink::Up;
        soundOn(what);
        if (!watchdog_->isActive())
            watchdog_->start(); // a sound the sink took while it was waited for
        return;
    }
    lane.sink = Sink::Off;
    soundOff(what);
    paceWaiting(lane, false);
}

void SoundStream::paceWaiting(Lane& lane, bool unfedOnly)
{
    // Each keeps the time it would have taken from its start, in silence.
    const qint64 now = SoundMix::nowMs();
    std::vector<std::pair<int, qint64>> waiting;
    {
        std::lock_guard<std::mutex> l(lane.mix->lock);
        for (auto it = lane.mix->voices.begin(); it != lane.mix->voices.end();) {
            if (unfedOnly && it->second.frame > 0) {
                ++it;
                continue;
            }
            const auto listener = listeners_.find(it->first);
            const qint64 since = listener == listeners_.end() ? now : listener->second.startedMs;
            waiting.emplace_back(it->first, std::max<qint64>(0, it->second.wave->durationMs() - (now - since)));
            it = lane.mix->voices.erase(it);
        }
    }
    for (const auto& [id, ms] : waiting)
        pace(id, ms);
}

void SoundStream::sinkLost(int index, quint64 attempt, const QString& reason)
{
    Lane& lane = lanes_[std::size_t(index)];
    if (attempt != lane.attempt || lane.sink != Sink::Up)
        return;
    // What was playing counts as played, and the next sound opens the sink again.
    lane.sink = Sink::Off;
    soundOff(reason);
    finishAll(lane.mix->takeAll());
}

void SoundStream::checkPulling()
{
    bool streaming = false;
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        Lane& lane = lanes_[i];
        {
            std::lock_guard<std::mutex> l(lane.mix->lock);
            if (lane.mix->voices.empty())
                continue;
        }
        if (lane.sink != Sink::Up && lane.sink != Sink::Opening)
            continue;
        streaming = true;
        const qint64 waited = SoundMix::nowMs() - lane.mix->lastPullMs;
        if (lane.sink == Sink::Opening) {
            if (waited <= OpenWaitMs)
                continue;
            // The server does not answer (hung, say): the sounds go on in silence,
            // and the attempt stays open, so the sink is up as soon as it answers.
            lane.sink = Sink::Waiting;
            soundOff(QString::fromLatin1(SinkFeeder::NoAnswer));
            paceWaiting(lane, true);
            continue;
        }
        if (waited <= StallMs)
            continue;
        // The sound server takes nothing and says nothing (frozen, or its output
        // stalled): the sounds count as played, later ones are paced, and a new
        // connection is asked for, which is up as soon as its output takes samples.
        lane.sink = Sink::Waiting;
        soundOff(QStringLiteral("the audio output stopped taking samples"));
        if (lane.feeder)
            lane.feeder->post([feeder = lane.feeder, attempt = ++lane.attempt] { feeder->reopenSink(attempt); });
        if (!finishAll(lane.mix->takeAll()))
            return;
    }
    if (!streaming)
        watchdog_->stop();
}

void SoundStream::soundOff(const QString& reason)
{
    if (std::exchange(toldOff, true))
        return;
    std::fprintf(stderr, "%s: sound is off (%s); announcements keep their timing in silence\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(reason));
}

void SoundStream::soundOn(const QString& server)
{
    if (!std::exchange(toldOff, false))
        return;
    std::fprintf(stderr, "%s: sound is back on (sound server %s)\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(server));
}

int SoundStream::start(std::shared_ptr<const DecodedWave> wave, int volume, QObject* receiver,
                       std::function<void()> ended)
{
    const int id = nextId_++;
    const int index = laneFor(receiver);
    Listener& listener = listeners_[id];
    listener.receiver = receiver;
    listener.ended = std::move(ended);
    listener.lane = index;
    listener.startedMs = SoundMix::nowMs();
    if (wave->frames() == 0) {
        pace(id, 0);
        return id;
    }
    Lane& lane = lanes_[std::size_t(index)];
    if (output_ == Output::Sink) {
        if (lane.sink == Sink::Off)
            requestSink(lane);
        if (lane.sink == Sink::Off || lane.sink == Sink::Waiting) {
            pace(id, wave->durationMs());
            return id;
        }
        if (!watchdog_->isActive())
            watchdog_->start();
    }
    std::lock_guard<std::mutex> l(lane.mix->lock);
    // A sink still opening has not pulled yet: its wait counts from now.
    if (lane.mix->voices.empty())
        lane.mix->lastPullMs = SoundMix::nowMs();
    lane.mix->voices[id] = SoundMix::Voice{std::move(wave), 0, std::clamp(volume, 0, 100)};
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
    const Listener listener = it->second;
    delete listener.pace;
    listeners_.erase(it);
    Lane& lane = lanes_[std::size_t(listener.lane)];
    bool fed = true; // or mixed to its end, its end not yet handled
    {
        std::lock_guard<std::mutex> l(lane.mix->lock);
        const auto voice = lane.mix->voices.find(id);
        if (voice != lane.mix->voices.end()) {
            fed = voice->second.frame > 0;
            lane.mix->voices.erase(voice);
        }
    }
    if (!fed || lane.sink != Sink::Up || !lane.feeder)
        return;
    letGo(listener);
    lane.feeder->post([feeder = lane.feeder, id] { feeder->flushSink(id); });
}

void SoundStream::setVolume(int id, int volume)
{
    const auto it = listeners_.find(id);
    if (it == listeners_.end())
        return;
    SoundMix& mix = *lanes_[std::size_t(it->second.lane)].mix;
    std::lock_guard<std::mutex> l(mix.lock);
    const auto voice = mix.voices.find(id);
    if (voice != mix.voices.end())
        voice->second.volume = std::clamp(volume, 0, 100);
}

void SoundStream::finishStreamed(int lane, const std::vector<int>& ids)
{
    const std::shared_ptr<SoundMix> mix = lanes_[std::size_t(lane)].mix;
    finishAll(ids);
    // Only now: the sounds those ends started are in the mix.
    mix->answer(ids.size());
}

void SoundStream::letGo(const Listener& listener)
{
    Lane& lane = lanes_[std::size_t(listener.lane)];
    lane.lastReceiver = listener.receiver.data();
    lane.heldUntilMs = SoundMix::nowMs() + BufferMs;
}

bool SoundStream::finishAll(const std::vector<int>& ids)
{
    const QPointer<SoundStream> alive(this); // an end may close the last player
    for (int id : ids) {
        if (!alive)
            return false;
        finish(id);
    }
    return bool(alive);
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
    letGo(it->second);
    listeners_.erase(it);
    if (receiver && ended)
        ended();
}

qint64 SoundStream::readData(char* data, qint64 maxlen)
{
    return lanes_.front().mix->pull(data, maxlen, nullptr);
}
