// The console's call as a customer in the hall hears it: the real ostrel, offscreen,
// on a pseudo-terminal to busim, plays into a null sink of a PulseAudio daemon of
// the test's own, whose monitor is recorded. Every word is a tone of its own, so
// the recording shows which word sounded, in what order and for how long.
#include "EndToEnd.h"
#include "ListeningRig.h"
#include "QtWavePlayer.h"
#include "SoundStream.h"
#include "SoundSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_sound_listening";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// A word that must be heard: its tone (index into the tones listened for) and the
// length of its file.
struct Expected {
    int tone;
    int ms;
};

// Every word heard whole: no silence inside it, in order, at least 95% of its
// length, none before the previous one ended, two at once only at the seams.
void expectHeardWhole(const soundtest::Hearing& heard, const std::vector<Expected>& words)
{
    QString report;
    for (const soundtest::HeardWord& h : heard.words) {
        report += QString(" %1:%2@%3ms").arg(h.tone).arg(h.lengthMs, 0, 'f', 0).arg(h.startMs, 0, 'f', 0);
        if (h.dropoutMs > 0)
            report += QString("(dropout %1 ms)").arg(h.dropoutMs, 0, 'f', 0);
    }
    for (const soundtest::Hole& hole : heard.holes) {
        ADD_FAILURE() << "a hole of " << hole.lengthMs << " ms inside word " << hole.word << " (tone "
                      << heard.words[hole.word].tone << "), " << hole.atMs << " ms into the recording";
    }
    std::vector<int> expected, order;
    for (const Expected& w : words)
        expected.push_back(w.tone);
    for (const soundtest::HeardWord& h : heard.words)
        order.push_back(h.tone);
    ASSERT_EQ(order, expected) << "heard (tone:length@start):" << report.toStdString();
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_GE(heard.words[i].lengthMs, 0.95 * words[i].ms)
            << "word " << i << " (tone " << words[i].tone << ") of " << words[i].ms << " ms heard for "
            << heard.words[i].lengthMs << " ms";
        if (i > 0) {
            const soundtest::HeardWord& before = heard.words[i - 1];
            EXPECT_GE(heard.words[i].startMs, before.startMs + before.dropoutMs + before.lengthMs - 1)
                << "word " << i << " began before the previous one ended";
        }
    }
    // Two tones at once only in the few milliseconds where one word hands over to the next.
    EXPECT_LT(heard.longestOverlapMs, 40.0);
    std::printf("heard %zu words; last ends %.0f ms after the first began%s\n", heard.words.size(),
                heard.words.back().startMs + heard.words.back().lengthMs - heard.words.front().startMs,
                qPrintable(report));
}

// Tones of the given lengths written as wave files into dir, one tone each, and the
// words that a recording of them one after the other must hold.
struct ToneChain {
    std::vector<QString> files;
    std::vector<double> hz;
    std::vector<Expected> words;

    bool write(const QString& dir, const std::vector<int>& lengthsMs)
    {
        for (std::size_t i = 0; i < lengthsMs.size(); ++i) {
            hz.push_back(500.0 + 130.0 * double(i));
            files.push_back(QDir(dir).filePath(QString("t%1.wav").arg(i)));
            words.push_back({int(i), lengthsMs[i]});
            if (!soundtest::writeTone(files.back(), hz.back(), lengthsMs[i], {44100, 2, 16, false}))
                return false;
        }
        return true;
    }
};

// The real player in this process, on a sound server of the test's own (Qt keeps
// its connection to the first server for the life of the process: under ctest
// each case runs alone), with a folder for its wave files.
class OwnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        QString why;
        ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start: " << why.toStdString();
        qputenv("PULSE_SERVER", pulse.server().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("PULSE_SERVER"); }

    // A word of 300 ms.
    QString writeWord()
    {
        const QString word = QDir(dir.path()).filePath("word.wav");
        EXPECT_TRUE(soundtest::writeTone(word, 440, 300, {22050, 1, 16, false}));
        return word;
    }

    soundtest::PulseDaemon pulse;
    QTemporaryDir dir;
};

} // namespace

TEST(Listening, ACallIsHeardWordAfterWholeWordInOrder)
{
    app();
    soundtest::PulseDaemon pulse;
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start: " << why.toStdString();

    QTemporaryDir work;
    soundtest::CallTones call;
    ASSERT_TRUE(soundtest::writeConsoleHall(work.path(), call, 1));
    ASSERT_EQ(call.words.size(), 31u);
    const QString data = work.filePath("data");

    // Counter 3 asks for the next customer once; everyone else answers at once.
    const QStringList args = QStringList{"--keypad", "3:02"} + answeringAtOnceExcept({3});
    QProcess bus;
    const QByteArray device = startBusim(bus, args);
    ASSERT_FALSE(device.isEmpty()) << "busim did not start";
    ASSERT_TRUE(writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + device + "\n"));

    QElapsedTimer clock;
    clock.start();
    soundtest::MonitorRecording recording(clock);
    ASSERT_TRUE(recording.start(pulse.server(), 20)) << "parec did not start";
    qputenv("PULSE_SERVER", pulse.server().toLocal8Bit());
    QProcess ostrel;
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), data));
    qunsetenv("PULSE_SERVER");

    // The call is over when about all of it was heard and a second of silence followed.
    const double total = call.totalMs;
    soundtest::LoudTime loud;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 50000) {
        QTest::qWait(200);
        recording.collect();
        loud.scan(recording.samples);
        const double recordedMs = double(recording.samples.size()) * 1000.0 / soundtest::RecordRate;
        if (loud.loudMs >= 0.9 * total && recordedMs - loud.lastLoudMs > 1500)
            break;
    }
    ::kill(pid_t(ostrel.processId()), SIGTERM);
    EXPECT_TRUE(ostrel.waitForFinished(10000));
    bus.terminate();
    bus.waitForFinished(3000);
    recording.stop();
    const QByteArray ostrelSaid = ostrel.readAllStandardError();
    EXPECT_FALSE(ostrelSaid.contains("sound is off")) << ostrelSaid.constData();

    std::vector<Expected> words;
    for (const auto& w : call.words)
        words.push_back({w.tone, w.ms});
    expectHeardWhole(soundtest::listen(recording.samples, call.hz), words);
}

// The sound server restarted in the middle of a chain of words: the word then playing
// counts as played, the chain goes on in time without sound, and once the server is
// back (Qt's connection to it retries after a few seconds) the words sound again.
TEST_F(OwnServer, AChainOutlivesARestartOfTheSoundServer)
{
    const QString word = writeWord();

    QtWavePlayer player;
    std::vector<bool> streamed;
    const int words = 30;
    player.onEnded = [&] {
        streamed.push_back(SoundStream::shared()->sinkOpen());
        if (int(streamed.size()) < words && player.open(word))
            player.play();
    };
    ASSERT_TRUE(player.open(word));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamed.size() >= 2; }, 10000));
    EXPECT_TRUE(streamed[0] && streamed[1]) << "the words went to the sound server";
    pulse.kill();
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << why.toStdString();
    // 30 words of 300 ms: 9 s in real time, however they were played.
    EXPECT_TRUE(QTest::qWaitFor([&] { return int(streamed.size()) == words; }, 30000))
        << "the chain stopped after " << streamed.size() << " words";
    EXPECT_TRUE(std::find(streamed.begin(), streamed.end(), false) != streamed.end())
        << "some words were paced while the server was away";
    EXPECT_TRUE(streamed.back()) << "the stream opened again on the restarted server";
}

// The interface thread held for half a second in the middle of a word (a disk sync,
// a long handler): the stream is fed from a thread of its own, so the word is heard
// whole, and so is every word around it.
TEST_F(OwnServer, AWordIsHeardWholeWhileTheInterfaceThreadIsHeld)
{
    ToneChain chain;
    // The held word is long enough that the hold ends well inside it, whatever the
    // sink holds ahead.
    const std::size_t held = 2;
    ASSERT_TRUE(chain.write(dir.path(), {350, 350, 1600, 350, 350}));

    QElapsedTimer clock;
    clock.start();
    soundtest::MonitorRecording recording(clock);
    ASSERT_TRUE(recording.start(pulse.server(), 20)) << "parec did not start";
    QtWavePlayer player;
    // A null sink with no stream renders far ahead; a stream is heard once that is
    // used up (about two seconds), which a real device does not do.
    soundtest::pause(2500);

    std::size_t next = 0;
    auto playNext = [&] {
        const std::size_t i = next++;
        ASSERT_TRUE(player.open(chain.files[i]));
        player.play();
        // Started when the sink took the last sample of the word before: it sounds
        // within the sink's buffer, so 400 ms on it is well inside its 1.6 s.
        if (i == held)
            QTimer::singleShot(400, [] { QThread::msleep(500); });
    };
    player.onEnded = [&] {
        if (next < chain.files.size())
            playNext();
    };
    playNext();
    EXPECT_TRUE(soundtest::waitUntil([&] { return next == chain.files.size() && player.mode() != WavePlayer::Mode::Playing; },
                                     15000))
        << "the chain stopped at word " << next;
    soundtest::pause(500);
    recording.stop();
    expectHeardWhole(soundtest::listen(recording.samples, chain.hz), chain.words);
}

// A sound server that stops taking samples without an error (frozen; here stopped
// by SIGSTOP) in the middle of a chain: the sink is given up after its stall time,
// the sounds count as played, and the chain finishes while the server still sleeps.
TEST_F(OwnServer, AChainFinishesWhileTheSoundServerIsFrozen)
{
    const QString word = writeWord();

    // The server wakes after this long whatever happens, so a chain that waits for it
    // (or a call into the sound library that blocks on it) ends the test as a failure
    // instead of hanging it.
    constexpr int FrozenAtMostMs = 20000;
    std::mutex m;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> thawed{false};
    std::thread waker;
    auto wake = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        finished.notify_all();
        if (waker.joinable())
            waker.join();
    };

    QtWavePlayer player;
    const int words = 8;
    int ended = 0;
    int endedFrozen = 0;
    bool streamedBeforeFreeze = true;
    player.onEnded = [&] {
        ++ended;
        if (ended <= 2)
            streamedBeforeFreeze = streamedBeforeFreeze && SoundStream::shared()->sinkOpen();
        if (waker.joinable() && !thawed)
            ++endedFrozen;
        if (ended == 2) {
            pulse.freeze();
            waker = std::thread([&] {
                std::unique_lock<std::mutex> lock(m);
                if (!finished.wait_for(lock, std::chrono::milliseconds(FrozenAtMostMs), [&] { return done; })) {
                    thawed = true;
                    pulse.thaw();
                }
            });
        }
        if (ended < words && player.open(word))
            player.play();
    };
    ASSERT_TRUE(player.open(word));
    player.play();
    // Six words after the freeze: each at most one stall time, if each opens the sink
    // again and is given up.
    const bool chainEnded = soundtest::waitUntil([&] { return ended == words; }, FrozenAtMostMs + 10000);
    wake();
    pulse.thaw();
    EXPECT_TRUE(streamedBeforeFreeze) << "the first words went to the sound server";
    EXPECT_TRUE(chainEnded) << "the chain stopped after " << ended << " words";
    EXPECT_EQ(endedFrozen, words - 2) << "words that ended while the server was frozen (it was woken after "
                                      << FrozenAtMostMs << " ms)";
}
