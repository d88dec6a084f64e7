#include "SinkFeeder.h"
#include "SoundMix.h"
#include "SoundStream.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>

#include <algorithm>
#include <mutex>
#include <vector>

SinkFeeder::SinkFeeder(std::shared_ptr<SoundMix> mix) : mix_(std::move(mix))
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void SinkFeeder::closeDown()
{
    closing_ = true;
    if (QAudioSink* sink = std::exchange(sink_, nullptr)) {
        sink->disconnect(this);
        sink->stop(); // a feed the sink queued for itself then finds it stopped
        delete sink;
    }
}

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
    mix_->post([ok, lane = mix_->lane](SoundStream* stream) {
        stream->sinkOpened(lane, ok, QStringLiteral("the audio output cannot be opened"));
    });
}

void SinkFeeder::dropSink()
{
    discardSink();
    mix_->post([lane = mix_->lane](SoundStream* stream) { stream->sinkDropped(lane); });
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
    if (!prepareDrop(stopped, played))
        return;
    // Stopping the sink ends its server stream, and with it what that stream held.
    restarting_ = true;
    sink_->stop();
    restarting_ = false;
    if (!startSink())
        lose(QStringLiteral("the audio output cannot be opened"));
}

bool SinkFeeder::prepareDrop(int stopped, qint64 playedFrames)
{
    const auto own = fedSpans_.find(stopped);
    if (own == fedSpans_.end() || own->second.second <= playedFrames)
        return false; // nothing of it is left to drop
    std::vector<int> unheard;
    for (const auto& [id, span] : fedSpans_) {
        if (id == stopped || span.second <= playedFrames)
            continue;
        if (span.first < playedFrames)
            return false; // heard in part
        unheard.push_back(id);
    }
    std::lock_guard<std::mutex> l(mix_->lock);
    for (int id : unheard) {
        if (!mix_->voices.count(id))
            return false; // it has ended, unheard: nothing could play it again
    }
    for (int id : unheard)
        mix_->voices[id].frame = 0;
    return true;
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
    mix_->post([reason, lane = mix_->lane](SoundStream* stream) { stream->sinkLost(lane, reason); });
}
