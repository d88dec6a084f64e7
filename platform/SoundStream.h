#pragma once
#include "WaveCache.h"
#include "WaveDecoder.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAudioSink;
class QTimer;

// The one audio stream of the program: a QAudioSink opened once, pulling from this
// device the sum of the sounds now playing, and silence when none is, so the sink
// never runs dry and a sound started just after another follows it at once.
//
// A sound's end is posted as an event when the sink has taken its last sample. A
// read stops short at the first sound that ends inside it, so the sound that its
// end event starts continues the stream with no silence between the two.
//
// Where no sound server answers, or the sink is lost, each sound is paced by its
// length on a timer instead, silently, so callers keep real-time timing; one line
// on stderr says so, once. The next sound tries to open the sink again.
class SoundStream : public QIODevice {
public:
    // The stream of the program, shared by every player alive; it closes when the
    // last of them goes.
    static std::shared_ptr<SoundStream> shared();

    // Where the samples go: to the program's audio output, or only to whoever reads
    // this device (tests of the mixing, which pull by hand).
    enum class Output { Sink, ReadByCaller };

    explicit SoundStream(Output output = Output::Sink);
    ~SoundStream() override;

    WaveCache& cache() { return cache_; }

    // Starts a sound at the given loudness (0 to 100). ended runs as an event for
    // receiver when the sound has played; never from inside this call, never after
    // stop(), never when receiver is gone.
    int start(std::shared_ptr<const DecodedWave> wave, int volume, QObject* receiver, std::function<void()> ended);
    void stop(int id);
    void setVolume(int id, int volume);

    // True while samples go to a real sink (false: sounds are paced silently).
    bool sinkOpen() const { return sink_ != nullptr; }

    // What the sink may hold ahead of the loudspeaker. The sink tops it up by 20 ms
    // pieces, keeping it one or two pieces short of full, so it holds 80-100 ms:
    // enough to ride out a busy moment of the interface thread (at 60 ms it ran dry
    // over and over on a loaded machine), little enough that a call sounds within
    // about 60 ms of being queued.
    static constexpr int BufferMs = 120;
    // A sink that takes nothing for this long while sounds play is given up (the
    // sounds count as played), so a chain waiting for their ends never stalls.
    static constexpr int StallMs = 2000;

    bool isSequential() const override { return true; }
    // The stream never ends: silence follows the last sound.
    bool atEnd() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Voice {
        std::shared_ptr<const DecodedWave> wave;
        qint64 frame = 0;
        int volume = 100;
        QPointer<QObject> receiver;
        std::function<void()> ended;
        QTimer* pace = nullptr; // set while paced without a sink
    };

    bool openSink();
    void sinkStateChanged(QAudioSink* sink);
    void dropSink(const QString& reason);
    void checkPulling();
    void finish(int id);
    void soundOff(const QString& reason);

    const Output output_;
    WaveCache cache_;
    QAudioSink* sink_ = nullptr;
    std::map<int, Voice> voices_;
    int nextId_ = 1;
    std::vector<qint32> mix_;
    QTimer* watchdog_ = nullptr;
    QElapsedTimer lastPull_;
};
