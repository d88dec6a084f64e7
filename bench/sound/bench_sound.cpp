// Two announcement timings:
//  1. queueing a call in three languages (chime and sentence each): time per call and
//     heap allocations per call;
//  2. the gap between one word's end and the next word's end, less the next word's
//     length, on the real player over a run of words: median and worst.
// Usage: bench_sound [calls] [words]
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
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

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

void report(const char* what, std::vector<qint64> v)
{
    if (v.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%s: n %zu  median %lld ms  p90 %lld ms  worst %lld ms\n", what, v.size(),
                static_cast<long long>(v[v.size() / 2]), static_cast<long long>(v[v.size() * 9 / 10]),
                static_cast<long long>(v.back()));
}

void gapBenchmark(int words)
{
    QTemporaryDir data;
    const QDir dir(data.path());
    const int wordMs = 200;
    SoundSettings s;
    for (int code = 0; code < 10; ++code) {
        const QString file = QStringLiteral("w%1.wav").arg(code);
        soundtest::writeWave(dir.filePath(file), wordMs, true);
        s.lstSpeaKer[0].append(QFile::encodeName(file));
    }
    soundtest::RealSoundRig rig(s, data.path());
    mSoundMain& q = rig.q;
    soundtest::TimedWavePlayer& player = *rig.player;
    frmSoundMain& mci = *rig.mci;
    for (int i = 0; i < words; ++i) {
        const qint16 code = qint16(i % 10);
        q.queueCodes(&code, 1, 0);
    }
    mci.Command1_Click();
    if (!QTest::qWaitFor([&] { return int(player.ends.size()) >= words; }, words * wordMs + 60000))
        std::printf("only %zu of %d words ended\n", player.ends.size(), words);
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < player.ends.size(); ++i)
        gaps.push_back(player.ends[i].ms - player.ends[i - 1].ms - wordMs);
    std::vector<qint64> startToPlay;
    for (std::size_t i = 1; i < player.starts.size() && i < player.ends.size(); ++i)
        startToPlay.push_back(player.starts[i].ms - player.ends[i - 1].ms);
    report("gap between words (end to end, less the word)", gaps);
    report("end event to next play()", startToPlay);
    if (!player.ends.empty())
        std::printf("run: %zu words of %d ms in %lld ms\n", player.ends.size(), wordMs,
                    static_cast<long long>(player.ends.back().ms - player.starts.front().ms));
}

} // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::max(6, std::atoi(argv[1])) : 60000;
    const int words = argc > 2 ? std::max(2, std::atoi(argv[2])) : 50;
    QCoreApplication app(argc, argv);
    queueingBenchmark(calls);
    gapBenchmark(words);
    return 0;
}
