// Hearing what the console plays: a private PulseAudio daemon with a null sink, a
// low-latency recording of that sink's monitor, wave files that are distinct tones,
// and the analysis that tells from a recording which tone sounded when.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DayFile.h"
#include "DayLists.h"
#include "EndToEnd.h"
#include "FloorTable.h"
#include "GroupConfig.h"
#include "SoundSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace soundtest {

constexpr int RecordRate = 44100;

// Waits in a real event loop, as the console does (QTest's waits sleep between
// rounds of events, which holds the interface thread for 10 ms at a time).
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

inline void pause(int ms)
{
    waitUntil([] { return false; }, ms);
}

// A helper process that ends with the test, even when the test is killed.
inline void endWithUs(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// A PulseAudio daemon of our own, whatever user runs it (as root it needs to be
// told not to look for a system instance), with one sink "hall" and a socket in a
// private folder. It ends with this object.
class PulseDaemon {
public:
    // The sink: a null sink, or one that plays into a pipe that a reader of ours
    // empties at the rate of the sound, as a device does, so that it stops taking
    // samples, without being suspended, when the reader stops (as a device that hangs).
    enum class Sink { Null, Pipe };

    // Where it listens, known before it starts, so a client can be pointed at a server
    // that comes up later.
    explicit PulseDaemon(Sink sink = Sink::Null) : sink_(sink), socket_(QDir(dir_.path()).filePath("native")) {}
    ~PulseDaemon()
    {
        stopReader();
        if (daemon_.state() != QProcess::NotRunning) {
            thaw(); // a stopped process would not see the terminate
            daemon_.terminate();
            if (!daemon_.waitForFinished(3000))
                daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }

    // The server going away at once, as when it crashes or is restarted.
    void kill()
    {
        daemon_.kill();
        daemon_.waitForFinished(3000);
        pid_ = 0;
    }

    // The server still there but taking nothing, without an error: a frozen
    // server (SIGSTOP), and back (SIGCONT). Safe to call from any thread.
    void freeze() { signal(SIGSTOP); }
    void thaw() { signal(SIGCONT); }

    // The server answering while its sink takes no samples (the null sink suspended,
    // the pipe's reader stopped), and the sink taking them again: whether it did.
    bool stallSink(bool stalled)
    {
        if (sink_ == Sink::Pipe)
            return stalled ? stopReader() : startReader();
        QProcess pactl;
        pactl.start("pactl", {"--server=" + server(), "suspend-sink", "hall", stalled ? "1" : "0"});
        return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    }

    // Starts it, or starts it again on the same socket.
    bool start(QString* why)
    {
        if (!dir_.isValid())
            return fail(why, "no temporary folder");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.path());
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("XDG_CONFIG_HOME", dir_.path());
        env.remove("PULSE_SERVER");
        daemon_.setProcessEnvironment(env);
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        endWithUs(daemon_);
        const QString sink = sink_ == Sink::Null
                                 ? "module-null-sink sink_name=hall rate=44100 channels=2"
                                 : "module-pipe-sink sink_name=hall rate=44100 channels=2 format=s16le file=" + pipe();
        daemon_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "--disallow-exit",
                       "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--disable-shm=yes",
                       "--log-target=stderr", "--log-level=error",
                       "-L", sink,
                       "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_});
        if (!daemon_.waitForStarted(5000))
            return fail(why, "pulseaudio did not start (is it installed?)");
        pid_ = pid_t(daemon_.processId());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            if (daemon_.state() == QProcess::NotRunning)
                return fail(why, "pulseaudio ended: " + daemon_.readAll());
            QProcess info;
            info.start("pactl", {"--server=" + server(), "info"});
            if (info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0 &&
                info.readAllStandardOutput().contains("Default Sink: hall"))
                return sink_ == Sink::Null || startReader() || fail(why, "the pipe's reader did not start");
            QTest::qWait(100);
        }
        return fail(why, "pulseaudio does not answer: " + daemon_.readAll());
    }

    QString server() const { return "unix:" + socket_; }

private:
    static bool fail(QString* why, const QByteArray& text)
    {
        if (why)
            *why = QString::fromLocal8Bit(text);
        return false;
    }

    void signal(int sig)
    {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }

    QString pipe() const { return QDir(dir_.path()).filePath("pipe"); }

    // Empties the pipe no faster than the sound plays (16-bit stereo at 44.1 kHz), so
    // the sink keeps real time.
    bool startReader()
    {
        const int fd = ::open(pipe().toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        reading_ = true;
        reader_ = std::thread([this, fd] {
            constexpr double BytesPerMs = 44100.0 * 4 / 1000;
            const auto start = std::chrono::steady_clock::now();
            std::vector<char> buf(1 << 16);
            double taken = 0;
            while (reading_) {
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                const auto due = std::min<std::size_t>(buf.size(), std::size_t(std::max(0.0, ms * BytesPerMs - taken)) & ~std::size_t(3));
                const ssize_t got = due > 0 ? ::read(fd, buf.data(), due) : 0;
                if (got > 0)
                    taken += double(got);
                else
                    taken = std::max(taken, (ms - 100) * BytesPerMs); // idle: no burst after it
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::close(fd);
        });
        return true;
    }

    bool stopReader()
    {
        reading_ = false;
        if (reader_.joinable())
            reader_.join();
        return true;
    }

    const Sink sink_;
    QTemporaryDir dir_;
    QString socket_;
    std::thread reader_;
    std::atomic<bool> reading_{false};
    QProcess daemon_;
    pid_t pid_ = 0;
};

// The null sink's monitor recorded by parec (16-bit mono at RecordRate), kept in
// memory with the monotonic time each piece arrived, so a sample can be placed in
// time. The recording's start is the first piece that arrives.
class MonitorRecording {
public:
    explicit MonitorRecording(const QElapsedTimer& clock) : clock_(clock) {}
    ~MonitorRecording() { stop(); }

    bool start(const QString& server, int latencyMs)
    {
        QObject::connect(&parec_, &QProcess::readyReadStandardOutput, [this] { collect(); });
        endWithUs(parec_);
        parec_.start("parec", {"--server=" + server, "--device=hall.monitor", "--raw", "--format=s16le",
                               QString("--rate=%1").arg(RecordRate), "--channels=1",
                               QString("--latency-msec=%1").arg(latencyMs)});
        return parec_.waitForStarted(5000);
    }

    void stop()
    {
        if (parec_.state() == QProcess::NotRunning)
            return;
        collect();
        parec_.terminate();
        parec_.waitForFinished(3000);
        collect();
    }

    // Waits, with the event loop running, until at least ms of sound were recorded.
    bool waitForMs(qint64 ms, int timeoutMs)
    {
        return QTest::qWaitFor([&] { collect(); return qint64(samples.size()) * 1000 / RecordRate >= ms; }, timeoutMs);
    }

    // The earliest time consistent with every piece's arrival: sample n sounded at
    // startMs() + n / RecordRate seconds.
    double startMs() const { return start_; }

    std::vector<qint16> samples;

    // Takes what parec has written so far.
    void collect()
    {
        const QByteArray bytes = parec_.readAllStandardOutput();
        if (bytes.isEmpty())
            return;
        pending_ += bytes;
        const qsizetype whole = pending_.size() / 2 * 2;
        const std::size_t at = samples.size();
        samples.resize(at + std::size_t(whole / 2));
        std::memcpy(samples.data() + at, pending_.constData(), std::size_t(whole));
        pending_.remove(0, whole);
        // A piece can arrive late but never before its samples sounded.
        const double now = double(clock_.nsecsElapsed()) / 1e6;
        start_ = std::min(start_, now - double(samples.size()) * 1000.0 / RecordRate);
    }

private:
    const QElapsedTimer& clock_;
    QProcess parec_;
    QByteArray pending_;
    double start_ = 1e300;
};

// A wave file of a tone whose loudness rises from a quarter to the whole of peak over
// its length, so a recording shows where one word ends and the next, even of the same
// tone, begins, and whether a word's end was heard. Written in the given form.
struct ToneForm {
    int rate;
    int channels;
    int bits;      // 8, 16, 24, 32
    bool isFloat;  // IEEE float samples (bits 32)
};

inline bool writeTone(const QString& path, double hz, int ms, const ToneForm& form, double peak = 0.4)
{
    const quint32 frames = quint32(qint64(form.rate) * ms / 1000);
    const quint32 frameBytes = quint32(form.channels * form.bits / 8);
    QByteArray w;
    auto u32 = [&w](quint32 v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&w](quint16 v) { w += char(v & 0xff); w += char(v >> 8); };
    w += "RIFF"; u32(36 + frames * frameBytes); w += "WAVE";
    w += "fmt "; u32(16); u16(form.isFloat ? 3 : 1); u16(quint16(form.channels)); u32(quint32(form.rate));
    u32(quint32(form.rate) * frameBytes); u16(quint16(frameBytes)); u16(quint16(form.bits));
    w += "data"; u32(frames * frameBytes);
    for (quint32 i = 0; i < frames; ++i) {
        const double amp = peak * (0.25 + 0.75 * double(i) / double(frames));
        const double v = amp * std::sin(2 * M_PI * hz * i / form.rate);
        for (int c = 0; c < form.channels; ++c) {
            if (form.isFloat) {
                const float f = float(v);
                quint32 raw;
                std::memcpy(&raw, &f, 4);
                u32(raw);
            } else if (form.bits == 8) {
                w += char(quint8(std::lrint(128 + v * 127)));
            } else {
                const qint64 full = (qint64(1) << (form.bits - 1)) - 1;
                const qint64 s = std::llround(v * double(full));
                for (int b = 0; b < form.bits / 8; ++b)
                    w += char((quint64(s) >> (8 * b)) & 0xff);
            }
        }
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(w) == w.size();
}

// How long (in 10 ms blocks above -40 dBFS) a growing recording was loud, and when it
// last was: a caller scans it again as it grows.
struct LoudTime {
    std::size_t scanned = 0;
    double loudMs = 0;
    double lastLoudMs = 0;
    void scan(const std::vector<qint16>& rec)
    {
        constexpr std::size_t Block = 441;
        for (; scanned + Block <= rec.size(); scanned += Block) {
            double e = 0;
            for (std::size_t i = 0; i < Block; ++i)
                e += double(rec[scanned + i]) * rec[scanned + i];
            if (e / Block > 1e-4 * 32768.0 * 32768.0) {
                loudMs += 10;
                lastLoudMs = double(scanned + Block) * 1000.0 / RecordRate;
            }
        }
    }
};

// One stretch of the recording where one tone sounded.
struct HeardWord {
    int tone;        // index into the tones listened for
    double startMs;  // from the recording's first sample
    double lengthMs; // heard, not counting dropouts
    double dropoutMs = 0; // silence inside the word, in the 5 ms steps of the analysis
    double endAmp = 0;
};

// A silence inside a word, to the sample: the stream ran dry for a moment and the
// word picked up where it left off.
struct Hole {
    std::size_t word; // index into Hearing::words
    double atMs;      // from the recording's first sample
    double lengthMs;
};

// What a recording holds: the tones, in order, each with where it began and how
// long it was heard. A window of 20 ms every 5 ms is matched against each tone; a
// window counts for a tone when that tone carries most of its energy. Within a run
// of one tone, a sudden fall of loudness starts a new word (each word rises). Also
// measures the longest stretch where two tones sounded together: a window across
// the seam of two words holds both for a few milliseconds, two players at once
// for as long as their words last. And finds every silence of HoleMs or more
// inside a word (a customer hears "thir... teen").
struct Hearing {
    std::vector<HeardWord> words;
    double longestOverlapMs = 0;
    std::vector<Hole> holes;
};

constexpr double HoleMs = 3;

// Runs of near-zero samples of HoleMs or more between from and to, to the sample. A
// tone is never near zero for more than a sample or two, so a run that long inside a
// sound is the stream running dry.
inline std::vector<std::pair<qint64, qint64>> silencesIn(const std::vector<qint16>& rec, std::size_t from, std::size_t to)
{
    constexpr int Quiet = 100; // -50 dBFS
    const qint64 minRun = qint64(RecordRate * HoleMs / 1000);
    std::vector<std::pair<qint64, qint64>> found;
    const qint64 n = qint64(std::min(to, rec.size()));
    for (qint64 i = qint64(from); i < n;) {
        if (std::abs(int(rec[std::size_t(i)])) >= Quiet) {
            ++i;
            continue;
        }
        qint64 end = i;
        while (end < n && std::abs(int(rec[std::size_t(end)])) < Quiet)
            ++end;
        if (end - i >= minRun && i > qint64(from) && end < n)
            found.push_back({i, end});
        i = end;
    }
    return found;
}

// Silences of HoleMs or more that lie inside a word rather than between two. Each
// word rises from a quarter of its loudness to the whole, so the sound after a
// silence between two words is about a quarter as loud as the sound before it;
// after a silence inside a word it is as loud.
inline std::vector<std::pair<qint64, qint64>> silencesInsideWords(const std::vector<qint16>& rec)
{
    constexpr qint64 Edge = RecordRate * 3 / 1000; // more than a period of the lowest tone
    auto peak = [&](qint64 from, qint64 to) {
        int p = 0;
        for (qint64 k = std::max<qint64>(from, 0); k < std::min<qint64>(to, qint64(rec.size())); ++k)
            p = std::max(p, std::abs(int(rec[std::size_t(k)])));
        return p;
    };
    std::vector<std::pair<qint64, qint64>> found;
    for (const auto& [i, end] : silencesIn(rec, 0, rec.size())) {
        const int before = peak(i - Edge, i);
        const int after = peak(end, end + Edge);
        if (after >= 0.6 * before && before >= 0.6 * after)
            found.push_back({i, end});
    }
    return found;
}

inline Hearing listen(const std::vector<qint16>& rec, const std::vector<double>& tones)
{
    constexpr int N = 882; // 20 ms
    constexpr int Hop = 220;
    constexpr double HopMs = 1000.0 * Hop / RecordRate;
    std::vector<double> hann(N);
    for (int i = 0; i < N; ++i)
        hann[std::size_t(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * i / (N - 1));
    std::vector<double> coeff;
    for (double f : tones)
        coeff.push_back(2 * std::cos(2 * M_PI * f / RecordRate));

    struct Window {
        int tone;
        double amp;
    };
    std::vector<Window> windows;
    Hearing h;
    int overlapRun = 0;
    std::vector<double> x(N);
    std::vector<double> share(tones.size());
    for (std::size_t at = 0; at + N <= rec.size(); at += Hop) {
        double energy = 0;
        for (int i = 0; i < N; ++i) {
            const double s = rec[at + std::size_t(i)] / 32768.0;
            energy += s * s;
            x[std::size_t(i)] = s * hann[std::size_t(i)];
        }
        Window w{-1, 0};
        if (energy / N <= 1e-5)
            overlapRun = 0;
        if (energy / N > 1e-5) { // louder than -50 dBFS
            for (std::size_t k = 0; k < tones.size(); ++k) {
                double s1 = 0, s2 = 0;
                for (int i = 0; i < N; ++i) {
                    const double s0 = x[std::size_t(i)] + coeff[k] * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                const double power = s1 * s1 + s2 * s2 - coeff[k] * s1 * s2;
                // 1 for a steady tone that is all of the window's energy.
                share[k] = power / (energy * N / 8.0);
            }
            std::vector<std::size_t> order(tones.size());
            for (std::size_t k = 0; k < order.size(); ++k)
                order[k] = k;
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return share[a] > share[b]; });
            const double first = share[order[0]];
            const double second = order.size() > 1 ? share[order[1]] : 0.0;
            if (second > 0.15) {
                h.longestOverlapMs = std::max(h.longestOverlapMs, ++overlapRun * HopMs);
            } else {
                overlapRun = 0;
            }
            // The tone's own amplitude, so another word fading out of the window
            // does not make this one seem to fall.
            if (first > 0.3 && second < first / 4)
                w = {int(order[0]), std::sqrt(first * energy * 2 / N)};
        }
        windows.push_back(w);
    }
    // A stretch of one tone; one that picks up, after a silence, as loud as the
    // same tone left off is the rest of that word, not a new one (each word starts
    // quietly): the word is counted once, with its hole.
    auto add = [&](int tone, std::size_t from, std::size_t end) {
        double startAmp = 0;
        for (std::size_t k = from; k < std::min(end, from + 4); ++k)
            startAmp = std::max(startAmp, windows[k].amp);
        double endAmp = 0;
        for (std::size_t k = end > from + 4 ? end - 4 : from; k < end; ++k)
            endAmp = std::max(endAmp, windows[k].amp);
        const double startMs = double(from) * HopMs;
        const double lengthMs = double(end - from) * HopMs;
        if (!h.words.empty()) {
            HeardWord& last = h.words.back();
            const double silence = startMs - (last.startMs + last.dropoutMs + last.lengthMs);
            if (last.tone == tone && startAmp >= 0.6 * last.endAmp) {
                last.dropoutMs += std::max(0.0, silence);
                last.lengthMs += lengthMs;
                last.endAmp = endAmp;
                return;
            }
        }
        h.words.push_back({tone, startMs, lengthMs, 0, endAmp});
    };
    // Runs of one tone, split where the loudness falls back (a new word of it).
    for (std::size_t i = 0; i < windows.size();) {
        if (windows[i].tone < 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < windows.size() && windows[end].tone == windows[i].tone)
            ++end;
        std::size_t from = i;
        for (std::size_t j = i + 4; j + 1 < end; ++j) {
            const bool fell = windows[j].amp < 0.6 * windows[j - 4].amp;
            const bool lowest = windows[j].amp <= windows[j + 1].amp && windows[j].amp <= windows[j - 1].amp;
            if (fell && lowest && j > from + 4) {
                add(windows[i].tone, from, j);
                from = j;
            }
        }
        add(windows[i].tone, from, end);
        i = end;
    }
    for (const auto& [from, to] : silencesInsideWords(rec)) {
        const double atMs = double(from) * 1000.0 / RecordRate;
        std::size_t word = 0;
        while (word + 1 < h.words.size() && h.words[word + 1].startMs <= atMs)
            ++word;
        h.holes.push_back({word, atMs, double(to - from) * 1000.0 / RecordRate});
    }
    return h;
}

// The words of one call, each a tone of its own: counter 3 calls ticket 1001 on floor
// 2 in all three languages, so per language the chime, then 10 1 0 0 1 11 3 16 2,
// and in Chinese a closing 17: 31 words. The files are written into dir in a mix of
// forms, each 340 to 480 ms long (times scale), and named in the sound settings.
struct CallTones {
    struct Word {
        int table;
        int code;
        int tone; // index into hz
        int ms;
    };
    std::vector<Word> words; // in the order they must sound
    std::vector<double> hz;  // one tone per recording
    SoundSettings settings;
    double totalMs = 0;

    bool write(const QString& dir, double scale = 1.0)
    {
        const std::vector<int> sentence = {15, 10, 1, 0, 0, 1, 11, 3, 16, 2};
        const ToneForm forms[] = {
            {22050, 1, 16, false}, {44100, 2, 16, false}, {48000, 2, 32, true},
            {11025, 1, 8, false},  {44100, 1, 24, false}, {32000, 2, 32, false},
        };
        std::vector<Word> distinct;
        for (int table : {0, 1, 2}) {
            std::vector<int> codes = sentence;
            if (table == 2)
                codes.push_back(17);
            for (int code = 0; code <= 17; ++code)
                settings.lstSpeaKer[std::size_t(table)].append("none.wav");
            for (int code : codes) {
                auto known = std::find_if(distinct.begin(), distinct.end(),
                                          [&](const Word& w) { return w.table == table && w.code == code; });
                if (known == distinct.end()) {
                    const int i = int(distinct.size());
                    const int ms = std::max(1, int((340 + (i * 37) % 141) * scale));
                    hz.push_back(500.0 + 130.0 * i);
                    distinct.push_back({table, code, i, ms});
                    known = distinct.end() - 1;
                    const QString file = QString("w%1_%2.wav").arg(table).arg(code);
                    if (!writeTone(QDir(dir).filePath(file), hz.back(), ms, forms[std::size_t(i) % std::size(forms)]))
                        return false;
                    settings.lstSpeaKer[std::size_t(table)][code] = file.toLatin1();
                }
                words.push_back(*known);
                totalMs += known->ms;
            }
        }
        settings.chkVersion = 1;
        settings.chkLanguage = {1, 1, 1};
        return true;
    }
};

// A hall for the real console under work: its settings folder work/config (the
// caller writes the port into config/ostrel/ostrel.conf) and its data folder
// work/data with the call's wave files and sound settings, today's day file with
// tickets 1001 waiting on key 1 (the given number of them), key 1 served by
// counter 3, and counter 3 on floor 2: each call of counter 3 is call's 31 words.
inline bool writeConsoleHall(const QString& work, CallTones& call, int tickets)
{
    const QDir dir(work);
    if (!dir.mkpath("config/ostrel") || !dir.mkpath("data"))
        return false;
    const QString data = dir.filePath("data");
    if (!call.write(data) || !writeFile(QDir(data).filePath(SoundSettings::FileName), call.settings.save()))
        return false;
    const QDate today = QDate::currentDate();
    DayLists lists;
    lists.clearLists();
    lists.NextNumber = 2;
    for (int i = 0; i < tickets; ++i)
        lists.AddTicketToKey(1, "1001");
    GroupConfig groups;
    groups.cboTables(0).setEditText("3");
    groups.cboTables(0).add();
    FloorTable floors;
    floors.setTxtStair(3, "2");
    return writeFile(QDir(data).filePath(DayFile::fileName(today)), DayFile::encode(lists, KeyLocks{}, today)) &&
           writeFile(QDir(data).filePath("groups.txt"), groups.save()) &&
           writeFile(QDir(data).filePath("stair.txt"), floors.save());
}

} // namespace soundtest
