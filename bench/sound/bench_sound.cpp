// Announcement timings and memory:
//  1. queueing a call in three languages (chime and sentence each): time per call and
//     heap allocations per call;
//  2. calls played by the real player into a null sink of a sound server of our own,
//     judged on the recording of its monitor: gap between words, queued to first
//     sound heard, each call's heard length against the sum of its files;
//  3. resident memory over many calls (of 1 ms words) on the null sink;
//  4. the same calls while three processes write and sync large files and one busy
//     loop runs per core, and then again with a clean build of this tree looping at
//     the lowest priority beside them (a machine installing updates): holes inside
//     words, gaps, first sound, the longest stall of a 10 ms timer on the interface
//     thread, and how soon a stop is silent;
//  5. the real console on busim announcing a call of counter 3, idle and under both
//     loads: holes, gaps, key to first sound, and the longest time between two status
//     rows of the polling loop from the first call on.
// Usage: bench_sound [queued calls] [heard calls] [memory calls] [loaded calls]
#include "ListeningRig.h"
#include "QtWavePlayer.h"
#include "RealSoundRig.h"
#include "SimPlatform.h"
#include "SimSoundRig.h"
#include "SoundSettings.h"
#include "SoundStore.h"
#include "SoundTestSupport.h"
#include "TavoFrame.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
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

using soundtest::pause;
using soundtest::waitUntil;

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

// The load of a busy branch machine: three processes writing and syncing large
// files (a backup, a virus scan, a log burst) in a folder of their own, and one busy
// loop per core; with build, also a clean build of a copy of this tree looping at
// the lowest priority with six compilers (memory churn and many files written, as
// while updates install). It ends, and its files go, with this object.
class Load {
public:
    explicit Load(bool build)
    {
        for (int i = 0; i < 3; ++i) {
            const QString file = dir_.filePath(QString("load%1").arg(i));
            run("while :; do dd if=/dev/zero of='" + file + "' bs=1M count=300 conv=fsync status=none; done");
        }
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i)
            run("while :; do :; done");
        std::printf("load: 3 writers of 300 MB files with fsync in %s, %ld busy loops\n", qPrintable(dir_.path()),
                    cores);
        if (!build)
            return;
        const QString tree = dir_.filePath("tree");
        QDir().mkpath(tree);
        const QStringList parts = {"CMakeLists.txt", "platform", "config", "sound", "tickets", "engine",
                                   "board",          "tools",    "tests",  "bench"};
        for (const QString& part : parts)
            QProcess::execute("cp", {"-r", QStringLiteral(SOURCE_DIR "/") + part, tree});
        run("cd '" + dir_.path() + "' && while :; do rm -rf build; nice -n 19 cmake -S tree -B build "
            "-DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null 2>&1; nice -n 19 cmake --build build -j6 >/dev/null 2>&1; "
            "done");
        std::printf("load: and a clean build of this tree looping at nice 19 with 6 compilers\n");
        pause(20000); // until the compilers run
    }
    ~Load()
    {
        for (auto& p : processes_) {
            ::kill(-pid_t(p->processId()), SIGKILL); // the shell and its dd
            p->waitForFinished(3000);
        }
    }

private:
    void run(const QString& script)
    {
        auto p = std::make_unique<QProcess>();
        p->setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start("sh", {"-c", script});
        p->waitForStarted(5000);
        processes_.push_back(std::move(p));
    }

    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The longest a 10 ms timer on the interface thread fired late, while this lives.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, double(since_.nsecsElapsed()) / 1e6 - 10);
            since_.start();
        });
        since_.start();
        timer_.start(10);
    }
    double longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
};

// What a recording of calls held: per word, how it was heard.
struct Judged {
    int calls = 0;
    int heardCalls = 0;
    int wrong = 0;
    double longestOverlapMs = 0;
    std::vector<double> firstMs, gaps, lengths, holes;

    void print(const char* what, const soundtest::CallTones& call) const
    {
        std::printf("%s: %d calls of %zu words (%.0f ms of files each), %d heard whole in number, %d words out of "
                    "place, longest two-tone stretch %.0f ms\n",
                    what, calls, call.words.size(), call.totalMs, heardCalls, wrong, longestOverlapMs);
        std::printf("  holes inside words: %zu, longest %.1f ms\n", holes.size(),
                    holes.empty() ? 0.0 : *std::max_element(holes.begin(), holes.end()));
        report("  gap between words on the recording", gaps);
        report("  queued to first sound heard", firstMs);
        double worst = 0;
        for (double l : lengths)
            worst = std::max(worst, std::abs(l / call.totalMs - 1) * 100);
        std::printf("  calls heard for their files' length within %.2f%%\n", worst);
    }
};

// Judges calls of call's words, each queued (or keyed) at the given time of clock;
// the recording after callsEndMs (other sounds, stopped on purpose) is not theirs.
Judged judge(const soundtest::MonitorRecording& recording, const soundtest::CallTones& call,
             const std::vector<double>& queuedAt, double callsEndMs = 1e300)
{
    const soundtest::Hearing heard = soundtest::listen(recording.samples, call.hz);
    Judged j;
    j.calls = int(queuedAt.size());
    j.longestOverlapMs = heard.longestOverlapMs;
    for (const soundtest::Hole& hole : heard.holes) {
        if (recording.startMs() + hole.atMs < callsEndMs)
            j.holes.push_back(hole.lengthMs);
    }
    std::size_t w = 0;
    for (double queued : queuedAt) {
        const qint64 from = qint64((queued - recording.startMs()) * soundtest::RecordRate / 1000.0);
        const qint64 first = firstSound(recording.samples, from);
        if (first >= 0)
            j.firstMs.push_back(recording.startMs() + double(first) * 1000.0 / soundtest::RecordRate - queued);
        const double startAt = double(from) * 1000.0 / soundtest::RecordRate;
        while (w < heard.words.size() && heard.words[w].startMs + 5 < startAt)
            ++w;
        if (w + call.words.size() > heard.words.size()) {
            std::printf("a call: %zu words heard\n", heard.words.size() - w);
            break;
        }
        ++j.heardCalls;
        for (std::size_t i = 0; i < call.words.size(); ++i) {
            const soundtest::HeardWord& h = heard.words[w + i];
            j.wrong += h.tone != call.words[i].tone;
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
                j.gaps.push_back(longest > 2 ? double(longest) * 1000.0 / soundtest::RecordRate : 0.0);
            }
        }
        const soundtest::HeardWord& a = heard.words[w];
        const soundtest::HeardWord& z = heard.words[w + call.words.size() - 1];
        j.lengths.push_back(z.startMs + z.dropoutMs + z.lengthMs - a.startMs);
        w += call.words.size();
    }
    return j;
}

// Calls announced through the real player into the null sink, judged on the recording;
// then a long word stopped halfway, several times: how long the sink still sounded.
void listeningBenchmark(const QString& server, int calls, const char* what)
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
    const QString longWord = QDir(data.path()).filePath("long.wav");
    soundtest::writeTone(longWord, 300, 2000, {44100, 2, 16, false});
    soundtest::RealSoundRig rig(call.settings, data.path());
    // A null sink with no stream renders far ahead; the first stream is heard once
    // that is used up (about two seconds), which a real device does not do.
    pause(2500);
    StallWatch stall;
    std::vector<double> queuedAt;
    for (int c = 0; c < calls; ++c) {
        pause(1500); // the stream idles on silence between calls
        const std::size_t before = rig.player->ends.size();
        queuedAt.push_back(double(clock.nsecsElapsed()) / 1e6);
        queueCall(rig.q, *rig.mci);
        if (!waitUntil([&] { return rig.player->ends.size() >= before + call.words.size(); }, 60000))
            std::printf("call %d: only %zu words ended\n", c, rig.player->ends.size() - before);
    }
    const double stallMs = stall.longestMs();
    const double callsEndMs = double(clock.nsecsElapsed()) / 1e6;
    std::vector<double> stoppedAt;
    {
        QtWavePlayer player;
        for (int i = 0; i < 5; ++i) {
            pause(1000);
            player.open(longWord);
            player.play();
            pause(700);
            stoppedAt.push_back(double(clock.nsecsElapsed()) / 1e6);
            player.stop();
        }
        pause(1500);
    }
    recording.stop();

    judge(recording, call, queuedAt, callsEndMs).print(what, call);
    std::printf("  longest stall of a 10 ms timer on the interface thread: %.1f ms\n", stallMs);
    std::vector<double> silentAfter;
    for (double at : stoppedAt) {
        // The last sound within a second of the stop.
        const qint64 from = qint64((at - recording.startMs()) * soundtest::RecordRate / 1000.0);
        const qint64 to = std::min<qint64>(from + soundtest::RecordRate, qint64(recording.samples.size()));
        qint64 last = from;
        for (qint64 k = std::max<qint64>(from, 0); k < to; ++k) {
            if (std::abs(int(recording.samples[std::size_t(k)])) > 330)
                last = k;
        }
        silentAfter.push_back(double(last - from) * 1000.0 / soundtest::RecordRate);
    }
    report("  stop to silence on the recording", silentAfter);
}

// busim's log, read as it grows: each line's own time (busim's clock) and, from the
// earliest any line could have been written, the offset of busim's clock to ours.
struct BusLog {
    QFile file;
    QByteArray pending;
    double offset = 1e300; // our time = busim's time + offset
    std::vector<std::pair<double, QByteArray>> lines;

    void collect(double nowMs)
    {
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
            return;
        pending += file.readAll();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const qsizetype space = line.indexOf(' ');
            if (!line.startsWith("T=") || space < 0)
                continue;
            const double t = line.mid(2, space - 2).toDouble();
            offset = std::min(offset, nowMs - t);
            lines.push_back({t, line.mid(space + 1)});
        }
    }
};

// The real console on busim, announcing calls of counter 3 one after the other: each
// key "next" of counter 3's keypad is given once the previous call was heard.
void consoleBenchmark(const QString& server, int calls, const char* what)
{
    QTemporaryDir work;
    soundtest::CallTones call;
    soundtest::writeConsoleHall(work.path(), call, calls);
    const QString log = work.filePath("bus.log");
    QProcess bus;
    const QByteArray device = startBusim(
        bus, QStringList{"--answer", "3=00:000000000", "--log", log} + answeringAtOnceExcept({3}));
    if (device.isEmpty() || !writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + device + "\n")) {
        std::printf("%s: busim did not start\n", what);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    soundtest::MonitorRecording recording(clock);
    recording.start(server, 20);
    QProcess ostrel;
    startOstrel(ostrel, work.filePath("config"), work.filePath("data"));
    BusLog busLog;
    busLog.file.setFileName(log);
    auto now = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    // Polling starts 5 s after start-up.
    waitUntil([&] { busLog.collect(now()); return busLog.lines.size() > 20; }, 20000);
    pause(3000);

    const QByteArray frame = BuildTavoFrame(3, "02", "000000000");
    const QByteArray next = "TX \\x02" + frame.mid(1, frame.size() - 2) + "\\x03";
    std::vector<double> keyedAt;
    for (int c = 0; c < calls; ++c) {
        bus.write("once 3 02 000000000\n");
        const std::size_t seen = busLog.lines.size();
        waitUntil([&] {
            busLog.collect(now());
            return std::any_of(busLog.lines.begin() + qsizetype(seen), busLog.lines.end(),
                               [&](const auto& l) { return l.second == next; });
        }, 20000);
        const auto keyed = std::find_if(busLog.lines.begin() + qsizetype(seen), busLog.lines.end(),
                                        [&](const auto& l) { return l.second == next; });
        if (keyed == busLog.lines.end()) {
            std::printf("%s: the keypad's next was not taken\n", what);
            break;
        }
        keyedAt.push_back(keyed->first);
        // Heard when about all of it sounded and a second of silence followed.
        recording.collect();
        soundtest::LoudTime loud;
        loud.scanned = recording.samples.size();
        waitUntil([&] {
            busLog.collect(now());
            recording.collect();
            loud.scan(recording.samples);
            const double recordedMs = double(recording.samples.size()) * 1000.0 / soundtest::RecordRate;
            return loud.loudMs >= 0.9 * call.totalMs && recordedMs - loud.lastLoudMs > 1000;
        }, 60000);
    }
    ::kill(pid_t(ostrel.processId()), SIGTERM);
    ostrel.waitForFinished(15000);
    busLog.collect(now());
    bus.terminate();
    bus.waitForFinished(3000);
    recording.stop();
    for (double& k : keyedAt)
        k += busLog.offset;
    Judged j = judge(recording, call, keyedAt);
    j.print(what, call);
    std::printf("  (first sound here is from the keypad's key on the line)\n");
    // The polling loop from the first call on: the time between two status rows.
    double longest = 0, previous = -1;
    std::vector<double> rows;
    for (const auto& [t, line] : busLog.lines) {
        if (keyedAt.empty() || t + busLog.offset < keyedAt.front() || !line.startsWith("RX \\x02FFEE"))
            continue;
        if (previous >= 0)
            rows.push_back(t - previous);
        previous = t;
    }
    for (double r : rows)
        longest = std::max(longest, r);
    report("  time between two status rows from the first call on", rows);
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
    const int loadedCalls = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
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
    listeningBenchmark(pulse.server(), heardCalls, "listening, idle");
    memoryBenchmark(memoryCalls, "null sink");
    consoleBenchmark(pulse.server(), heardCalls, "the console on busim, idle");
    {
        Load load(false);
        listeningBenchmark(pulse.server(), loadedCalls, "listening, disks and cores loaded");
        consoleBenchmark(pulse.server(), loadedCalls, "the console on busim, disks and cores loaded");
    }
    {
        Load load(true);
        listeningBenchmark(pulse.server(), loadedCalls, "listening, disks, cores and a build");
        consoleBenchmark(pulse.server(), loadedCalls, "the console on busim, disks, cores and a build");
    }
    return 0;
}
