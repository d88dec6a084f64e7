#pragma once
#include "EndlessSource.h"
#include "WaveCache.h"
#include "WaveDecoder.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QThread;
class QTimer;
class SoundMix;
class SinkFeeder;

// The audio stream of the program: a playback stream on the sound server, kept open,
// taking the sum of the sounds now playing, and silence when none is, so it never
// runs dry and a sound started just after another follows it at once.
//
// Three pieces, by the thread they run on:
// - SoundStream (here), on the interface thread: starts, stops and sets volumes,
//   and hears of each sound's end as an event, posted when the server has taken the
//   sound's last sample;
// - SinkFeeder, on an audio thread of its own: the connection to the sound server
//   and the stream on it, fed from the mix, so nothing that holds the interface
//   thread (a disk sync, a printer write, a long handler, a modal dialog) can starve
//   the stream. There is one per player sounding at once (see Lane);
// - SoundMix, shared by both under its lock: the sounds now playing, summed.
// A read stops short at the first sound that ends inside it, and the audio thread
// gives the interface thread a moment to start the sound that follows, so one
// continues the other with no silence between the two.
//
// Where no sound server answers (missing, gone, hung), each sound is paced by its length
// on a timer instead, silently, so callers keep real-time timing; one line on stderr
// says so, and one more when the sound is back. Each sound that finds no sink asks the
// server again, and a hung server is asked until it answers, so the voice comes back
// with the server, however long it was gone.
class SoundStream : public EndlessSource {
public:
    // The stream of the program, shared by every player alive; it closes when the
    // last of them goes.
    static std::shared_ptr<SoundStream> shared();

    // Where the samples go: to the program's audio output, or only to whoever reads
    // this device (tests of the mixing, which pull by hand on their own thread).
    enum class Output { Sink, ReadByCaller };

    explicit SoundStream(Output output = Output::Sink);
    // Ends the audio threads of the program's stream, if any, before the program ends.
    // False when an audio thread did not end in time (nothing on it waits for the
    // sound server, so only a machine stalled for seconds leaves one behind): the
    // program must then end without destroying the statics that thread still uses.
    static bool endAudioBeforeExit();
    ~SoundStream() override;

    WaveCache& cache() { return cache_; }

    // Starts a sound at the given loudness (0 to 100). ended runs as an event for
    // receiver when the sound has played; never from inside this call, never after
    // stop(), never when receiver is gone.
    int start(std::shared_ptr<const DecodedWave> wave, int volume, QObject* receiver, std::function<void()> ended);
    // Stops a sound. What of it the sink already holds is dropped, so it falls silent
    // at once whatever the buffer's length. Only where more players sound at once
    // than there are lanes, and one sharing its sink was heard in part, do its last
    // moments play out instead (at most BufferMs).
    void stop(int id);
    void setVolume(int id, int volume);

    // True while samples go to the sound server (false: sounds are paced silently).
    // (The sink every sound takes while it plays alone.)
    bool sinkOpen() const { return lanes_.front().sink == Sink::Up; }

    // The latency asked of the sound server, the whole way to the loudspeaker. It
    // keeps about half of it ahead of the loudspeaker, so a sound queued while the
    // stream plays silence is heard some 230-270 ms later, and the stream rides over a
    // stall of about that length of the whole machine (the audio thread and the sound
    // server all waiting for a processor at once). Chosen by measurement under a
    // build looping at low priority beside three processes writing and syncing
    // large files and a busy loop on every core: at 120 ms words had holes of up to
    // 180 ms, at 250 and 300 ms still of 140 ms, at 400 ms one of 6 ms in 80 calls.
    static constexpr int BufferMs = 500;
    // At a sound's end the audio thread waits at most this long for the interface
    // thread to start the next one before it feeds silence: well inside what the
    // sink still holds, so waiting never empties it.
    static constexpr int FollowMs = 60;
    // A sink that takes nothing for this long while sounds play is given up (the
    // sounds count as played), so a chain waiting for their ends never stalls.
    static constexpr int StallMs = 2000;
    // A sound waits at most this long for a sink being opened before it goes on in
    // silence (the server may hang): opening one takes milliseconds when the server
    // answers, far less than this even on a loaded machine.
    static constexpr int OpenWaitMs = 1000;
    // How long a stop of the audio threads (the stream closing, the program ending)
    // waits for them, together: ending a connection takes milliseconds and never
    // waits for the server, so only a machine stalled for that long leaves one behind.
    static constexpr int EndWaitMs = 2000;

protected:
    qint64 readData(char* data, qint64 maxlen) override;

private:
    friend class SoundMix;
    friend class SinkFeeder;

    // What the interface thread keeps of a sound: whom to tell of its end.
    struct Listener {
        QPointer<QObject> receiver;
        std::function<void()> ended;
        QTimer* pace = nullptr; // set while paced without a sink
        int lane = 0;
        qint64 startedMs = 0;
    };
    // Up: the sink takes samples. Opening: the audio thread opens it; sounds wait in
    // the mix. Off: no sink; the next sound asks for one. Waiting: the sink did not
    // play in time (an opening waited for too long, a sink that stopped taking
    // samples); sounds are paced while the audio thread still opens one, and the sink
    // is up once it has (after a stall, once its output takes samples again).
    enum class Sink { Off, Opening, Up, Waiting };
    // One sink and the sounds it plays. Sounds of different players that play at
    // once go to sinks of their own, so a stop can drop what its sink holds without
    // cutting a sound beside it; a player's sounds stay on one sink, so each follows
    // the one before at the very next sample.
    struct Lane {
        std::shared_ptr<SoundMix> mix;
        QThread* audio = nullptr;
        SinkFeeder* feeder = nullptr; // lives on audio
        Sink sink = Sink::Off;
        // Counts the openings asked of the audio thread: an answer to one given up
        // since is not taken.
        quint64 attempt = 0;
        // Whose sound the lane last let go of, and until when its sink may still
        // hold some of it.
        const QObject* lastReceiver = nullptr;
        qint64 heldUntilMs = 0;
    };
    // One per player that can sound at once: the announcements, the sound dialog's
    // player and its run through a speaker list.
    static constexpr int Lanes = 3;

    int laneFor(const QObject* receiver) const;
    void requestSink(Lane& lane);
    // Ends the audio threads and their sinks; later sounds are paced.
    void stopAudio();
    // what: on success the server, else why not.
    void sinkOpened(int lane, quint64 attempt, bool ok, const QString& what);
    void sinkLost(int lane, quint64 attempt, const QString& reason);
    // Takes the sounds waiting in the lane's mix (only those the sink never took,
    // with unfedOnly) and paces each for what is left of its length.
    void paceWaiting(Lane& lane, bool unfedOnly);
    void checkPulling();
    void pace(int id, qint64 ms);
    void finishStreamed(int lane, const std::vector<int>& ids);
    void finish(int id);
    // Tells each sound its end, in order; false when an end closed the last player
    // and this stream with it (nothing of it may be touched then).
    bool finishAll(const std::vector<int>& ids);
    void letGo(const Listener& listener);
    void soundOff(const QString& reason);
    void soundOn(const QString& server);

    const Output output_;
    WaveCache cache_;
    std::vector<Lane> lanes_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
    QTimer* watchdog_ = nullptr;
};
