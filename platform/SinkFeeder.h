#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct pa_context;
struct pa_io_event;
struct pa_mainloop;
struct pa_stream;
class SoundMix;

// The sink's side of the sound stream, on an audio thread of its own: a connection to
// the sound server through the server's own client library, and a playback stream on
// it fed from the mix.
//
// The connection is the feeder's own, and is made again whenever a sink is asked for
// after the server went away: the server is a process of its own that may come up
// after us, restart or crash, and Qt's sound layer gives up on one that was gone for
// more than a few seconds. Nothing here waits for the server (every call to it is
// answered later, as an event of this thread's loop), so a frozen server never holds
// the thread; and with no server the loop sleeps until it is asked for something.
//
// After the stream saw the output stop taking samples (a device that hangs, a sink
// suspended), a new stream counts as up only once the server takes samples from it,
// not when it accepts it: until then it stays an opening, fed silence, so an output
// that stalls is off once and stays off until it plays again, and nothing of a sound
// waits in it meanwhile. Any other stream is up once accepted, so a first sound is not
// held while the sink reaches it (a sink that rendered ahead while idle may take up to
// two seconds to read a new stream).
//
// What happens to the sink (opened, lost, given up) is told to the stream as events;
// nothing here waits for the interface thread except the brief follow at the end of a
// sound (see SoundMix::pull).
class SinkFeeder {
public:
    // Why sound is off when the server hangs: said by whichever side sees it first.
    static constexpr const char* NoAnswer = "the sound server does not answer";

    explicit SinkFeeder(std::shared_ptr<SoundMix> mix);
    ~SinkFeeder();
    SinkFeeder(const SinkFeeder&) = delete;
    SinkFeeder& operator=(const SinkFeeder&) = delete;

    // From any thread: runs what on the audio thread, in the order posted, whatever
    // the thread is doing meanwhile. Once the task that ends run() is posted, the
    // audio thread may delete this feeder: the caller must not post again.
    void post(std::function<void()> what);
    // The audio thread's loop, until closeDown.
    void run();

    // The rest runs on the audio thread.

    // Connects to the sound server, unless connected, and opens a stream on it; the
    // stream hears whether that worked, named by attempt (an opening already under
    // way answers for it).
    void openSink(quint64 attempt);
    // Gives the sink and the connection up (the server stopped taking samples) and
    // opens them again, as openSink, the new stream up only once it takes samples.
    void reopenSink(quint64 attempt);
    // The stream is closing: the connection goes now, no other is made, and run ends.
    void closeDown();
    // Drops what the server holds ahead of the loudspeaker, so the stopped sound falls
    // silent now (see prepareDrop for what else that touches).
    void flushSink(int stopped);
    // Whether what the sink holds may be dropped for a stop, given how many frames of
    // it were played: not when none of the stopped sound is left in it, nor when a
    // sound other than the stopped one was heard in part
    // (dropping would cut a hole in it; the stopped one's last moments then play out
    // beside it), nor when one ended unheard. When it may, the sounds in it that
    // nobody heard yet are set back to their first sample, so they play whole after
    // the drop, whenever the audio thread mixed them.
    bool prepareDrop(int stopped, qint64 playedFrames);
    // Mixes the next maxlen bytes at most for the stream, keeping where each sound went.
    qint64 feed(char* data, qint64 maxlen);

private:
    static void contextChanged(pa_context* context, void* feeder);
    static void streamChanged(pa_stream* stream, void* feeder);
    static void streamWants(pa_stream* stream, size_t bytes, void* feeder);
    static void streamTimed(pa_stream* stream, void* feeder);

    void connectToServer();
    bool startStream();
    void write(size_t bytes);
    // Silence for the stream, counted as fed like the mix.
    qint64 feedSilence(char* data, qint64 maxlen);
    // The stream being opened took samples: the sink is up.
    void checkTaking();
    void sinkUp();
    // The connection or the stream failed: what says where, the library's last error why.
    void failed(const char* what);
    void endStream();
    void endConnection();
    void runPosted();
    void tellOpened(bool ok, const QString& what);

    std::shared_ptr<SoundMix> mix_;
    const QByteArray name_; // the program's, as the server lists its clients
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // The stream asked whether the sink opens, and not yet told; a stream already
    // accepted is fed silence meanwhile, until the server takes some of it.
    bool opening_ = false;
    // The stream was told the sink is up, and not yet that it is gone.
    bool up_ = false;
    // The output stopped taking samples, and no stream has played on it since.
    bool stalled_ = false;
    quint64 attempt_ = 0; // the stream's number for the opening it asked for last
    bool closing_ = false;
    quint64 connection_ = 0; // counts the connections made
    bool follow_ = false;
    std::vector<char> buffer_;
    qint64 fedFrames_ = 0; // since the server's stream started
    // Each sound's first and last frame handed to the server, counted as fedFrames_.
    std::map<int, std::pair<qint64, qint64>> fedSpans_;

    // Guards the queue, and every touch of this feeder by a poster: the audio thread
    // takes the last task under it, so a poster is done before the feeder may go.
    std::mutex postLock_;
    std::condition_variable posted_;
    std::vector<std::function<void()>> queue_;
    // Wakes the loop for a post. Our own descriptor, which only woken() empties: the
    // library empties its own wake-up as it prepares to poll, which would lose a post
    // made after the queue was last taken. The loop empties it before each round of
    // tasks (see run).
    int wake_ = -1;
    pa_io_event* wakeEvent_ = nullptr;
};
