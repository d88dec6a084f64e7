#pragma once
#include "WaveDecoder.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class SoundStream;

// The sounds being mixed, shared by the interface thread (which adds, removes and
// sets volumes) and whoever pulls the stream: the audio thread, or a test by hand.
// Everything in it is guarded by lock.
class SoundMix {
public:
    // lane: which of the stream's sinks this mix feeds, named in what it posts.
    explicit SoundMix(int lane = 0) : lane(lane) {}

    const int lane;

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

    static qint64 nowMs();

private:
    qint64 mixInto(char* data, qint64 maxlen, std::vector<int>& ended, std::vector<int>* mixed);

    std::condition_variable answered_;
    quint64 endsPosted_ = 0;
    quint64 endsAnswered_ = 0;
    std::vector<qint32> sum_;
    std::mutex postLock_;
    SoundStream* stream_ = nullptr;
};
