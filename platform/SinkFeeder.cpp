#include "SinkFeeder.h"
#include "SoundMix.h"
#include "SoundStream.h"

#include <QCoreApplication>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

const pa_sample_spec Spec = {PA_SAMPLE_S16LE, StreamFormat::Rate, StreamFormat::Channels};

// Why the sink failed, as stderr tells it (the library's own words follow).
constexpr const char* NoServer = "no sound server answers";
constexpr const char* ServerGone = "the sound server went away";
constexpr const char* StreamRefused = "the sound server refused the stream";

// A post woke the loop: empty the descriptor, so the loop sleeps again once it has run
// the tasks (it runs them after this, on its way round).
void woken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void*)
{
    std::uint64_t posts;
    [[maybe_unused]] const ssize_t got = ::read(fd, &posts, sizeof posts);
}

} // namespace

SinkFeeder::SinkFeeder(std::shared_ptr<SoundMix> mix)
    : mix_(std::move(mix)), name_(QCoreApplication::applicationName().toUtf8()), loop_(pa_mainloop_new()),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (loop_ && wake_ >= 0) {
        pa_mainloop_api* api = pa_mainloop_get_api(loop_);
        wakeEvent_ = api->io_new(api, wake_, PA_IO_EVENT_INPUT, &woken, nullptr);
    }
}

SinkFeeder::~SinkFeeder()
{
    endConnection();
    if (wakeEvent_)
        pa_mainloop_get_api(loop_)->io_free(wakeEvent_);
    if (loop_)
        pa_mainloop_free(loop_);
    if (wake_ >= 0)
        ::close(wake_);
}

void SinkFeeder::post(std::function<void()> what)
{
    // The wake-up too under the lock: the audio thread may end and delete this feeder
    // as soon as it has taken the task, and it takes it under the lock.
    std::lock_guard<std::mutex> l(postLock_);
    queue_.push_back(std::move(what));
    posted_.notify_one();
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(wake_, &one, sizeof one);
    }
}

void SinkFeeder::runPosted()
{
    std::vector<std::function<void()>> now;
    {
        std::lock_guard<std::mutex> l(postLock_);
        now.swap(queue_);
    }
    for (const auto& what : now) {
        if (!closing_)
            what();
    }
}

void SinkFeeder::run()
{
    while (!closing_) {
        runPosted();
        if (closing_)
            break;
        // Sleeps until the server or a post has something for us. A post made since
        // the queue was taken left wake_ readable, so this returns at once for it.
        if (!wakeEvent_ || pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
            // No loop to poll (the library could not start one, or it fails): wait for
            // posts alone, so the stream can still end this thread, rather than spin.
            std::unique_lock<std::mutex> l(postLock_);
            posted_.wait(l, [this] { return !queue_.empty(); });
        }
    }
}

void SinkFeeder::closeDown()
{
    closing_ = true;
    endConnection();
}

void SinkFeeder::openSink(quint64 attempt)
{
    if (closing_)
        return;
    attempt_ = attempt;
    if (up_)
        tellOpened(true, QString::fromLocal8Bit(pa_context_get_server(context_)));
    if (opening_ || up_)
        return;
    opening_ = true;
    if (!wakeEvent_) {
        failed("the sound library cannot start");
        return;
    }
    if (context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
        endConnection(); // failed, and its end not yet run: a new one is asked for
    if (!context_)
        connectToServer(); // the stream follows when the connection is ready
    else if (pa_context_get_state(context_) == PA_CONTEXT_READY && !stream_ && !startStream())
        failed(StreamRefused);
}

void SinkFeeder::connectToServer()
{
    ++connection_;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), name_.constData());
    if (!context_) {
        failed("the sound library cannot start");
        return;
    }
    pa_context_set_state_callback(context_, &SinkFeeder::contextChanged, this);
    // Never start a server of our own: the session's is the one to use.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        failed(NoServer);
}

void SinkFeeder::contextChanged(pa_context* context, void* feeder)
{
    auto* self = static_cast<SinkFeeder*>(feeder);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (self->opening_ && !self->stream_ && !self->startStream())
            self->failed(StreamRefused);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->failed(self->up_ ? ServerGone : NoServer);
        break;
    default:
        break;
    }
}

bool SinkFeeder::startStream()
{
    stream_ = pa_stream_new(context_, "announcements", &Spec, nullptr);
    if (!stream_)
        return false;
    fedFrames_ = 0;
    fedSpans_.clear();
    pa_stream_set_state_callback(stream_, &SinkFeeder::streamChanged, this);
    pa_stream_set_write_callback(stream_, &SinkFeeder::streamWants, this);
    pa_stream_set_latency_update_callback(stream_, &SinkFeeder::streamTimed, this);
    pa_buffer_attr attr;
    attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(SoundStream::BufferMs) * 1000, &Spec));
    // The latency asked for is the whole way to the loudspeaker; the timing follows
    // the server by itself, for a stop to know what was heard.
    const auto flags =
        pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    return pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0;
}

void SinkFeeder::streamChanged(pa_stream* stream, void* feeder)
{
    auto* self = static_cast<SinkFeeder*>(feeder);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        // Told before the server first asks for samples, so those come from the mix.
        if (self->opening_ && !self->stalled_)
            self->sinkUp();
        break;
    case PA_STREAM_FAILED:
        self->failed(StreamRefused);
        break;
    default:
        break;
    }
}

void SinkFeeder::streamWants(pa_stream*, size_t bytes, void* feeder)
{
    static_cast<SinkFeeder*>(feeder)->write(bytes);
}

void SinkFeeder::streamTimed(pa_stream*, void* feeder)
{
    static_cast<SinkFeeder*>(feeder)->checkTaking();
}

void SinkFeeder::checkTaking()
{
    if (!opening_ || !stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    // Where the server reads our stream: past its start once the output played some.
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt || timing->read_index <= 0)
        return;
    stalled_ = false;
    sinkUp();
}

void SinkFeeder::sinkUp()
{
    opening_ = false;
    up_ = true;
    tellOpened(true, QString::fromLocal8Bit(pa_context_get_server(context_)));
}

void SinkFeeder::write(size_t bytes)
{
    // On an output not known to play: silence, so nothing of a sound waits in an
    // output that may never play it. The server asks again once it has taken some:
    // ask where it reads then, which tells whether it plays.
    const bool silent = opening_;
    while (stream_ && bytes >= size_t(StreamFormat::FrameBytes)) {
        buffer_.resize(bytes);
        // Short at a sound's end: the next round waits, briefly, for the sound that follows.
        const qint64 got = silent ? feedSilence(buffer_.data(), qint64(bytes)) : feed(buffer_.data(), qint64(bytes));
        if (got <= 0)
            return;
        if (pa_stream_write(stream_, buffer_.data(), size_t(got), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            failed(ServerGone);
            return;
        }
        bytes -= size_t(got);
    }
    if (silent && stream_) {
        if (pa_operation* asked = pa_stream_update_timing_info(stream_, nullptr, nullptr))
            pa_operation_unref(asked);
    }
}

void SinkFeeder::tellOpened(bool ok, const QString& what)
{
    mix_->post([ok, what, lane = mix_->lane, attempt = attempt_](SoundStream* s) { s->sinkOpened(lane, attempt, ok, what); });
}

void SinkFeeder::failed(const char* what)
{
    const int error = context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
    if (error == PA_ERR_TIMEOUT)
        what = NoAnswer; // a hung server: the library gave its answer up
    const QString reason = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(pa_strerror(error));
    const bool wasOpening = opening_, wasUp = up_;
    opening_ = up_ = false;
    // Not from inside the library's own callback, which still uses what would go.
    post([this, connection = connection_] {
        if (connection == connection_)
            endConnection();
    });
    if (wasOpening)
        tellOpened(false, reason);
    else if (wasUp)
        mix_->post([lane = mix_->lane, attempt = attempt_, reason](SoundStream* s) { s->sinkLost(lane, attempt, reason); });
}

void SinkFeeder::reopenSink(quint64 attempt)
{
    stalled_ = true;
    opening_ = up_ = false;
    endConnection();
    openSink(attempt);
}

void SinkFeeder::endStream()
{
    pa_stream* stream = std::exchange(stream_, nullptr);
    if (!stream)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void SinkFeeder::endConnection()
{
    endStream();
    pa_context* context = std::exchange(context_, nullptr);
    if (!context)
        return;
    // Only closes our end: a frozen server is not waited for.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

qint64 SinkFeeder::feed(char* data, qint64 maxlen)
{
    std::vector<int> mixed;
    const qint64 bytes = mix_->pull(data, maxlen, &follow_, &mixed);
    const qint64 from = fedFrames_;
    fedFrames_ += bytes / StreamFormat::FrameBytes;
    for (int id : mixed)
        fedSpans_.try_emplace(id, from, from).first->second.second = fedFrames_;
    // Only what the server may still hold matters to a drop.
    const qint64 held = qint64(StreamFormat::Rate) * SoundStream::BufferMs / 1000;
    std::erase_if(fedSpans_, [&](const auto& span) { return span.second.second < fedFrames_ - 4 * held; });
    return bytes;
}

qint64 SinkFeeder::feedSilence(char* data, qint64 maxlen)
{
    const qint64 frames = maxlen / StreamFormat::FrameBytes;
    std::fill_n(data, frames * StreamFormat::FrameBytes, char(0));
    fedFrames_ += frames;
    return frames * StreamFormat::FrameBytes;
}

void SinkFeeder::flushSink(int stopped)
{
    if (!stream_ || !up_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    // Where the loudspeaker is; without it yet, nobody can tell what a drop would cut.
    pa_usec_t playedUs = 0;
    if (pa_stream_get_time(stream_, &playedUs) < 0)
        return;
    const qint64 played = std::min(fedFrames_, qint64(playedUs * StreamFormat::Rate / 1000000));
    if (!prepareDrop(stopped, played))
        return;
    // Ending the server's stream ends what it held; a new one takes the mix from here.
    endStream();
    if (!startStream())
        failed(StreamRefused);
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
