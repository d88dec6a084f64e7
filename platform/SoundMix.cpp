#include "SoundMix.h"
#include "SoundStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

qint64 SoundMix::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
        post([ended, lane = lane](SoundStream* stream) { stream->finishStreamed(lane, ended); });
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
