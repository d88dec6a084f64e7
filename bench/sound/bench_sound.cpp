// Announcement timings and memory:
//  1. queueing a call in three languages (chime and sentence each): time per call and
//     heap allocations per call;
//  2. calls played by the real player into a null sink of a sound server of our own,
//     judged on the recording of its monitor: gap between words, queued to first
//     sound heard, each call's heard length against the sum of its files;
//  3. resident memory over many calls (of 1 ms words) on the null sink.
// Usage: bench_sound [queued calls] [heard calls] [memory calls]
#include "ListeningRig.h"
#include "QtWavePlayer.h"
#include "RealSoundRig.h"
#include "SimPlatform.h"
#include "SimSoundRig.h"
#include "SoundSettings.h"
#include "SoundStore.h"
#include "SoundTestSupport.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <unistd.h>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n)
{
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void queueingBenchmark(int calls)
{
    soundtest::SimSoundRig rig;
    mSoundMain& q = rig.q;
    SoundStore& store = rig.store;
    store.settings();
    q.InitSoundQueue();
    const QByteArray chime = " 32005";
    const QByteArray text = " 32005    1";
    // The announcement player is busy with a first chime (it never ends here), so
    // what is timed is the queueing alone, as while a sentence plays.
    const QString ring = rig.path("chime.wav");
    soundtest::writeWave(ring, 10);
    q.SpeakerTable[0][mSoundMain::kCodeChime] = ring;
    store.PlayFormatNewNotify(chime, 0);
    // Six calls fill 186 of the 200 records; the ring is emptied between batches.
    const int perBatch = 6;
    qint64 ns = 0;
    long allocations = 0;
    int done = 0;
    QElapsedTimer t;
    while (done < calls) {
        q.InitSoundQueue();
        const long before = g_allocations;
        t.start();
        for (int i = 0; i < perBatch; ++i) {
            for (quint8 lang : {0, 2, 1}) {
                store.PlayFormatNewNotify(chime, lang);
                store.PlayCallNewModify(text, lang);
            }
        }
        ns += t.nsecsElapsed();
        allocations += g_allocations - before;
        done += perBatch;
    }
    std::printf("queue a three-language call: %d calls  %.3f us per call  %.2f allocations per call\n", done,
                double(ns) / done / 1000.0, double(allocations) / done);
}

void report(const char* what, std::vector<double> v, const char* unit = "ms")
{
    if (v.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%s: n %zu  median %.1f %s  p90 %.1f %s  max %.1f %s\n", what, v.size(), v[v.size() / 2], unit,
                v[v.size() * 9 / 10], unit, v.back(), unit);
}

// Waits in a real event loop, as the console does (QTest's waits poll with sleeps in
// between, which starve the sink's pulling).
template <typename F>
bool waitUntil(F done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer t;
    t.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

void pause(int ms)
{
    waitUntil([] { return false; }, ms);
}

long residentKb()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Queues one call the way the sound dialog's entry points do: per language the chime
// (which starts the player when it is idle), then the sentence.
void queueCall(mSoundMain& q, frmSoundMain& mci)
{
    const std::vector<qint16> sentence = {10, 1, 0, 0, 1, 11, 3, 16, 2};
    for (quint8 language : {0, 2, 1}) {
        const qint16 chime = mSoundMain::kCodeChime;
        q.queueCodes(&chime, 1, language);
        mci.startIfIdle();
        std::vector<qint16> codes = sentence;
        if (language == 1)
            codes.push_back(17);
        q.queueCodes(codes.data(), int(codes.size()), language);
        mci.startIfNotOpen();
    }
}

// Index of the first sample at or after from that is louder than -40 dBFS, or -1.
qint64 firstSound(const std::vector<qint16>& rec, qint64 from)
{
    for (qint64 i = std::max<qint64>(from, 0); i < qint64(rec.size()); ++i) {
        if (std::abs(int(rec[std::size_t(i)])) > 330)
            return i;
    }
    return -1;
}

// Calls announced through the real player into the null sink, judged on the recording.
void listeningBenchmark(const QString& server, int calls)
{
    QElapsedTimer clock;
    clock.start();
    soundtest::MonitorRecording recording(clock);
    if (!recording.start(server, 20)) {
        std::printf("parec did not start\n");
        return;
    }
    QTemporaryDir data;
    soundtest::CallTones call;
    call.write(data.path());
    soundtest::RealSoundRig rig(call.settings, data.path());
    // A null sink with no stream renders far ahead; the first stream is heard once
    // that is used up (about two seconds), which a real device does not do.
    pause(2500);
    std::vector<double> queuedAt;
    for (int c = 0; c < calls; ++c) {
        pause(1500); // the stream idles on silence between calls
        const std::size_t before = rig.player->ends.size();
        queuedAt.push_back(double(clock.nsecsElapsed()) / 1e6);
        queueCall(rig.q, *rig.mci);
        if (!waitUntil([&] { return rig.player->ends.size() >= before + call.words.size(); }, 60000))
            std::printf("call %d: only %zu words ended\n", c, rig.player->ends.size() - before);
    }
    pause(1000);
    recording.stop();

    const soundtest::Hearing heard = soundtest::listen(recording.samples, call.hz);
    std::vector<double> firstMs, gaps, lengths, dropouts;
    std::size_t w = 0;
    int wrong = 0;
    for (int c = 0; c < calls; ++c) {
        const double queued = queuedAt[std::size_t(c)];
        const qint64 from = qint64((queued - recording.startMs()) * soundtest::RecordRate / 1000.0);
        const qint64 first = firstSound(recording.samples, from);
        if (first >= 0)
            firstMs.push_back(recording.startMs() + double(first) * 1000.0 / soundtest::RecordRate - queued);
        const double startAt = double(from) * 1000.0 / soundtest::RecordRate;
        while (w < heard.words.size() && heard.words[w].startMs + 5 < startAt)
            ++w;
        if (w + call.words.size() > heard.words.size()) {
            std::printf("call %d: %zu words heard\n", c, heard.words.size() - w);
            break;
        }
        for (std::size_t i = 0; i < call.words.size(); ++i) {
            const soundtest::HeardWord& h = heard.words[w + i];
            wrong += h.tone != call.words[i].tone;
            if (h.dropoutMs > 0)
                dropouts.push_back(h.dropoutMs);
            if (i > 0) {
                // The longest silence around the seam, to the sample: a tone is never
                // near zero for more than a sample or two.
                const soundtest::HeardWord& p = heard.words[w + i - 1];
                const auto from = qint64((p.startMs + p.dropoutMs + p.lengthMs - 20) * soundtest::RecordRate / 1000);
                const auto to = qint64((h.startMs + 20) * soundtest::RecordRate / 1000);
                qint64 run = 0, longest = 0;
                for (qint64 k = std::max<qint64>(from, 0); k < std::min<qint64>(to, qint64(recording.samples.size())); ++k) {
                    run = std::abs(int(recording.samples[std::size_t(k)])) < 100 ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
                gaps.push_back(longest > 2 ? double(longest) * 1000.0 / soundtest::RecordRate : 0.0);
            }
        }
        const soundtest::HeardWord& a = heard.words[w];
        const soundtest::HeardWord& z = heard.words[w + call.words.size() - 1];
        lengths.push_back(z.startMs + z.dropoutMs + z.lengthMs - a.startMs);
        w += call.words.size();
    }
    std::printf("listening: %d calls of %zu words (%.0f ms of files each), %d words out of place, longest two-tone "
                "stretch %.0f ms\n",
                calls, call.words.size(), call.totalMs, wrong, heard.longestOverlapMs);
    report("  gap between words on the recording", gaps);
    report("  queued to first sound heard", firstMs);
    report("  silence inside a word (the stream ran dry)", dropouts);
    for (double l : lengths)
        std::printf("  call heard for %.0f ms: %+.2f%% of its files\n", l, (l / call.totalMs - 1) * 100);
}

// Resident memory over many calls of very short words, on the given path.
void memoryBenchmark(int calls, const char* path)
{
    QTemporaryDir data;
    soundtest::CallTones call;
    call.write(data.path(), 1.0 / 340.0); // 1 ms words
    soundtest::RealSoundRig rig(call.settings, data.path());
    auto run = [&](int n) {
        for (int c = 0; c < n; ++c) {
            const std::size_t before = rig.player->ends.size();
            queueCall(rig.q, *rig.mci);
            if (!waitUntil([&] { return rig.player->ends.size() >= before + call.words.size(); }, 30000))
                std::printf("a call did not end\n");
            // Only what the next calls need is kept: the timing notes would grow.
            rig.player->starts.clear();
            rig.player->ends.clear();
        }
    };
    run(20);
    const long before = residentKb();
    QElapsedTimer t;
    t.start();
    run(calls);
    const long after = residentKb();
    std::printf("memory (%s): %d calls of %zu words in %.1f s, resident %ld kB -> %ld kB (%+ld kB)\n", path, calls,
                call.words.size(), double(t.elapsed()) / 1000.0, before, after, after - before);
}

} // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::max(6, std::atoi(argv[1])) : 60000;
    const int heardCalls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int memoryCalls = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000;
    QCoreApplication app(argc, argv);
    queueingBenchmark(calls);

    // A sound server of our own with a null sink; the player's stream opens on it.
    soundtest::PulseDaemon pulse;
    QString why;
    if (!pulse.start(&why)) {
        std::printf("no sound server: %s\n", qPrintable(why));
        return 1;
    }
    qputenv("PULSE_SERVER", pulse.server().toLocal8Bit());
    listeningBenchmark(pulse.server(), heardCalls);
    memoryBenchmark(memoryCalls, "null sink");
    return 0;
}
