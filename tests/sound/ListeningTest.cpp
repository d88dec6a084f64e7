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
#include <functional>
#include <csignal>
#include <memory>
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

// The real player in this process, on a sound server of the test's own, with a folder
// for its wave files.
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

namespace {

// The real console in a hall of the test's own, on busim, with everyone but counter 3
// answering at once. Counter 3 asks for the next customer once, at its first poll;
// or, keyed by hand, at its first poll after each next().
struct ConsoleCall {
    enum class Keys { Once, ByHand };

    // Records the server's sink and starts the console on it.
    void start(const QString& server, Keys keys = Keys::Once, int tickets = 1)
    {
        clock.start();
        ASSERT_TRUE(record(server)) << "parec did not start";
        startWithoutRecording(server, keys, tickets);
    }

    // Starts the console on a server that need not be there.
    void startWithoutRecording(const QString& server, Keys keys = Keys::Once, int tickets = 1)
    {
        if (!clock.isValid())
            clock.start();
        ASSERT_TRUE(soundtest::writeConsoleHall(work.path(), call, tickets));
        const QStringList keypad =
            keys == Keys::Once ? QStringList{"--keypad", "3:02"} : QStringList{"--answer", "3=00:000000000"};
        const QByteArray device = startBusim(bus, keypad + answeringAtOnceExcept({3}));
        ASSERT_FALSE(device.isEmpty()) << "busim did not start";
        ASSERT_TRUE(writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + device + "\n"));
        const QByteArray before = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", server.toLocal8Bit());
        ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), work.filePath("data")));
        qputenv("PULSE_SERVER", before);
    }

    // A recording of the server's sink from now on, in place of any before.
    bool record(const QString& server)
    {
        recording = std::make_unique<soundtest::MonitorRecording>(clock);
        return recording->start(server, 20);
    }

    // Records a server that has just come up: a null sink with no stream renders far
    // ahead, and a stream is heard once that is used up (about two seconds), which a
    // real device does not do.
    bool recordNewServer(const QString& server)
    {
        const bool started = record(server);
        soundtest::pause(2500);
        return started;
    }

    // Counter 3's keypad asks for the next customer at its next poll.
    void next() { bus.write("once 3 02 000000000\n"); }

    // Waits until the recording holds loudMs of sound: whether it did in time.
    bool heardFor(double loudMs, int timeoutMs)
    {
        soundtest::LoudTime loud;
        return soundtest::waitUntil([&] {
            recording->collect();
            loud.scan(recording->samples);
            return loud.loudMs >= loudMs;
        }, timeoutMs);
    }

    // Waits until about all of a call was heard and a second and a half of silence
    // followed: whether it was.
    bool hearCall(int timeoutMs)
    {
        soundtest::LoudTime loud;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            QTest::qWait(200);
            recording->collect();
            loud.scan(recording->samples);
            const double recordedMs = double(recording->samples.size()) * 1000.0 / soundtest::RecordRate;
            if (loud.loudMs >= 0.9 * call.totalMs && recordedMs - loud.lastLoudMs > 1500)
                return true;
        }
        return false;
    }

    // What the console said on stderr since this was last asked, added to said.
    QByteArray saidSince()
    {
        const QByteArray more = ostrel.readAllStandardError();
        said += more;
        return more;
    }

    // Ends the console as a shut-down does (SIGTERM): whether it ended within the
    // given time; what it said on stderr is kept.
    bool end(int withinMs)
    {
        ::kill(pid_t(ostrel.processId()), SIGTERM);
        const bool ended = ostrel.waitForFinished(withinMs);
        saidSince();
        bus.terminate();
        bus.waitForFinished(3000);
        if (recording)
            recording->stop();
        return ended;
    }

    // A console that ended by itself with status 0.
    void expectCleanExit() const
    {
        EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit) << "the console did not end by itself: " << said.constData();
        EXPECT_EQ(ostrel.exitCode(), 0) << said.constData();
    }

    // The recording holds the call, every word whole and in order.
    void expectCallHeardWhole() const
    {
        std::vector<Expected> words;
        for (const auto& w : call.words)
            words.push_back({w.tone, w.ms});
        expectHeardWhole(soundtest::listen(recording->samples, call.hz), words);
    }

    QTemporaryDir work;
    soundtest::CallTones call;
    QProcess bus;
    QProcess ostrel;
    QElapsedTimer clock;
    std::unique_ptr<soundtest::MonitorRecording> recording;
    QByteArray said;
};

} // namespace

TEST(Listening, ACallIsHeardWordAfterWholeWordInOrder)
{
    app();
    soundtest::PulseDaemon pulse;
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start: " << why.toStdString();
    ConsoleCall console;
    console.start(pulse.server());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(console.call.words.size(), 31u);

    console.hearCall(50000);
    EXPECT_TRUE(console.end(10000));
    console.expectCleanExit();
    EXPECT_FALSE(console.said.contains("sound is off")) << console.said.constData();
    console.expectCallHeardWhole();
}

// How many times stderr said what.
int timesSaid(const QByteArray& said, const char* what)
{
    return int(said.count(what));
}

// The console's next call, on a sound server that has just come up: heard whole, and
// stderr said once that sound went off and once that it came back.
void expectNextCallHeardOn(ConsoleCall& console, const soundtest::PulseDaemon& pulse)
{
    ASSERT_TRUE(console.recordNewServer(pulse.server())) << "parec did not start";
    console.next();
    const bool heard = console.hearCall(40000);
    EXPECT_TRUE(console.end(10000));
    console.expectCleanExit();
    ASSERT_TRUE(heard) << "the call was not heard: " << console.said.constData();
    console.expectCallHeardWhole();
    EXPECT_EQ(timesSaid(console.said, "sound is off"), 1) << console.said.constData();
    EXPECT_EQ(timesSaid(console.said, "sound is back on"), 1) << console.said.constData();
    std::printf("the console said:\n%s", console.said.constData());
}

// The console's stream is open on the server (within the console's start-up).
void expectStreamOpenOn(const soundtest::PulseDaemon& pulse)
{
    EXPECT_TRUE(soundtest::waitUntil([&] {
        QProcess inputs;
        inputs.start("pactl", {"--server=" + pulse.server(), "list", "short", "sink-inputs"});
        return inputs.waitForFinished(5000) && !inputs.readAllStandardOutput().trimmed().isEmpty();
    }, 15000)) << "the console never opened its stream";
}

// The sound server comes up after the console (as at a boot where the console starts
// first): the console's first call on it is heard whole, with no restart.
TEST(Listening, ACallIsHeardOnASoundServerThatCameUpAfterTheConsole)
{
    app();
    soundtest::PulseDaemon pulse;
    ConsoleCall console;
    console.startWithoutRecording(pulse.server(), ConsoleCall::Keys::ByHand);
    ASSERT_FALSE(HasFatalFailure());
    // Well past any retry a few seconds after a failed start.
    soundtest::pause(5000);
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start: " << why.toStdString();
    expectNextCallHeardOn(console, pulse);
}

// A sound server of the test's own started, and the console with its stream open on it,
// polling, with counter 3 keyed by hand for two calls.
void startPollingOn(ConsoleCall& console, soundtest::PulseDaemon& pulse, bool recording)
{
    app();
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start: " << why.toStdString();
    if (recording)
        console.start(pulse.server(), ConsoleCall::Keys::ByHand, 2);
    else
        console.startWithoutRecording(pulse.server(), ConsoleCall::Keys::ByHand, 2);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    expectStreamOpenOn(pulse);
    soundtest::pause(5000); // polling runs from 5 s after start-up
}

// The console's stream open on a server of the test's own, the server taken down
// (down), a call made meanwhile, and the server brought back (up) once that call is
// over: the console's next call is heard whole, with no restart.
void expectCallHeardAfterAnOutage(const std::function<void(soundtest::PulseDaemon&)>& down,
                                  const std::function<bool(soundtest::PulseDaemon&, QString*)>& up)
{
    soundtest::PulseDaemon pulse;
    ConsoleCall console;
    startPollingOn(console, pulse, false);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    down(pulse);
    // The call starts at counter 3's next poll and takes its files' length, about
    // 13 s, and at most one stall time for a word the server held: over before the
    // server is back.
    console.next();
    soundtest::pause(20000);
    QString why;
    ASSERT_TRUE(up(pulse, &why)) << "the test's sound server did not start again: " << why.toStdString();
    expectNextCallHeardOn(console, pulse);
}

// The sound server killed (a crash and a slow supervisor, a restart by hand) and
// started again at the same socket: the words of the call made while it is gone keep
// their time in silence, each finding no server.
TEST(Listening, ACallIsHeardOnASoundServerBackAfterAnOutage)
{
    expectCallHeardAfterAnOutage([](soundtest::PulseDaemon& pulse) { pulse.kill(); },
                                 [](soundtest::PulseDaemon& pulse, QString* why) { return pulse.start(why); });
}

// The sound server hangs (stopped, so it still holds its socket and the console's
// connection but answers nothing) and wakes again, as when a stalled server gets its
// processor back: the call in the hang keeps its time in silence, none of its words
// waiting on the server, so it is over before the server wakes and none of it is
// heard after the wake.
TEST(Listening, ACallIsHeardOnASoundServerThatWokeFromAHang)
{
    expectCallHeardAfterAnOutage([](soundtest::PulseDaemon& pulse) { pulse.freeze(); },
                                 [](soundtest::PulseDaemon& pulse, QString*) {
                                     pulse.thaw();
                                     return true;
                                 });
}

// The sound server killed in the middle of a word of the console's call and started
// again on the same socket at once (a crash and a quick supervisor, an update): the
// console asks it for a stream again, and its next call is heard whole. The moment the
// stream is asked for meets the audio thread at random, so this may pass by luck on
// a console that can lose that request; SinkFeeder's own test holds the rule.
TEST(Listening, ACallIsHeardAfterTheSoundServerRestartedInTheMiddleOfACall)
{
    soundtest::PulseDaemon pulse;
    ConsoleCall console;
    startPollingOn(console, pulse, true);
    ASSERT_FALSE(HasFatalFailure());
    console.next();
    ASSERT_TRUE(console.heardFor(1500, 30000)) << "the call was never heard";
    pulse.kill();
    soundtest::pause(300);
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start again: " << why.toStdString();
    // What is left of the killed call passes in silence, each word its own length.
    soundtest::pause(int(console.call.totalMs) + 2000);
    expectNextCallHeardOn(console, pulse);
}

// The output stops taking samples while its server still answers, and a call is made:
// stderr says once that sound is off and not that it is back while the output takes
// nothing, and the call keeps its time in silence, so it is over about its own length
// later. Once the output plays again, stderr says sound is back, and the next call is
// heard whole, with nothing of the stalled call before it.
void expectAStalledOutputOffUntilItPlays(soundtest::PulseDaemon::Sink sink)
{
    soundtest::PulseDaemon pulse(sink);
    ConsoleCall console;
    startPollingOn(console, pulse, false);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(pulse.stallSink(true)) << "the sink was not stalled";
    console.next();
    // The call's words, the first held for the stall time at most; long enough for
    // several rounds of a stream taken as up and given up again.
    soundtest::pause(int(console.call.totalMs) + SoundStream::StallMs + 3000);
    const QByteArray stalled = console.saidSince();
    EXPECT_EQ(timesSaid(stalled, "sound is off"), 1) << stalled.constData();
    EXPECT_EQ(timesSaid(stalled, "sound is back on"), 0) << stalled.constData();
    ASSERT_TRUE(pulse.stallSink(false)) << "the sink did not play again";
    // Whatever the stalled call left in the output would be heard now, ahead of the
    // next call, and break its order.
    expectNextCallHeardOn(console, pulse);
}

// The sink suspended, as the server does with an output it cannot use.
TEST(Listening, ACallOnASuspendedOutputKeepsItsTimeAndTheNextIsHeardOnceItPlays)
{
    expectAStalledOutputOffUntilItPlays(soundtest::PulseDaemon::Sink::Null);
}

// The sink no longer taking samples without the server knowing (a device that hangs):
// here a sink whose pipe nobody empties any more.
TEST(Listening, ACallOnAnOutputThatStoppedTakingSamplesKeepsItsTimeAndTheNextIsHeardOnceItPlays)
{
    expectAStalledOutputOffUntilItPlays(soundtest::PulseDaemon::Sink::Pipe);
}

// The sound server restarted in the middle of a chain of words: the word then playing
// counts as played, the chain goes on in time without sound, and once the server is
// back the words sound again.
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

// A chain of words on a sound server that hangs without an error (frozen; here stopped
// by SIGSTOP, so it holds its socket and answers nothing) at the end of word
// frozenAfter (0: before the stream is opened), and wakes at the end of word
// wokenAfter. A word the server held is given up (after the stall time if it was
// taking samples, after the open wait if it never answered) and counts as played;
// every word after it keeps its own length in silence, none waiting on the hung
// server; once the server wakes the words go to it again.
void expectChainKeepsItsTimeThroughAHang(soundtest::PulseDaemon& pulse, const QString& word, int frozenAfter)
{
    // The server wakes after this long whatever happens, so a chain that waits for it
    // (or a call into the sound library that blocks on it) ends the test as a failure
    // instead of hanging it.
    constexpr int FrozenAtMostMs = 20000;
    std::mutex m;
    std::condition_variable finished;
    bool done = false;
    std::thread waker;
    auto freeze = [&] {
        pulse.freeze();
        waker = std::thread([&] {
            std::unique_lock<std::mutex> lock(m);
            if (!finished.wait_for(lock, std::chrono::milliseconds(FrozenAtMostMs), [&] { return done; }))
                pulse.thaw();
        });
    };
    auto wake = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        finished.notify_all();
        if (waker.joinable())
            waker.join();
    };

    const int words = 16, wokenAfter = frozenAfter + 8; // of 300 ms
    if (frozenAfter == 0)
        freeze();
    QtWavePlayer player;
    QElapsedTimer clock;
    std::vector<qint64> endedAtMs;
    std::vector<bool> streamed;
    player.onEnded = [&] {
        endedAtMs.push_back(clock.elapsed());
        streamed.push_back(SoundStream::shared()->sinkOpen());
        const int ended = int(endedAtMs.size());
        if (ended == frozenAfter)
            freeze();
        if (ended == wokenAfter)
            pulse.thaw();
        if (ended < words && player.open(word))
            player.play();
    };
    clock.start();
    ASSERT_TRUE(player.open(word));
    player.play();
    const bool chainEnded = soundtest::waitUntil([&] { return int(endedAtMs.size()) == words; }, FrozenAtMostMs + 10000);
    wake();
    pulse.thaw();
    ASSERT_TRUE(chainEnded) << "the chain stopped after " << endedAtMs.size() << " words";
    for (int i = 0; i < frozenAfter; ++i)
        EXPECT_TRUE(streamed[std::size_t(i)]) << "word " << i << " went to the sound server before it hung";
    const qint64 heldMs = frozenAfter == 0 ? SoundStream::OpenWaitMs : SoundStream::StallMs;
    EXPECT_LE(endedAtMs[std::size_t(frozenAfter)] - (frozenAfter == 0 ? 0 : endedAtMs[std::size_t(frozenAfter) - 1]),
              heldMs + 500)
        << "the word the hung server held";
    for (int i = frozenAfter + 1; i < wokenAfter; ++i) {
        const qint64 took = endedAtMs[std::size_t(i)] - endedAtMs[std::size_t(i) - 1];
        EXPECT_TRUE(took >= 250 && took < 1000) << "word " << i << " of 300 ms took " << took << " ms in the hang";
        EXPECT_FALSE(streamed[std::size_t(i)]) << "word " << i << " went to the hung server";
    }
    EXPECT_TRUE(streamed.back()) << "the words went to the server again once it woke";
}

TEST_F(OwnServer, AChainKeepsItsTimeWhileTheSoundServerHangsAndIsHeardWhenItWakes)
{
    const QString word = writeWord();
    for (int frozenAfter : {0, 2}) {
        SCOPED_TRACE(frozenAfter == 0 ? "hung before the first word" : "hung in the middle of the chain");
        expectChainKeepsItsTimeThroughAHang(pulse, word, frozenAfter);
    }
}

// The console ended (SIGTERM, as at a shut-down) while its sound server is frozen,
// with a stream on it given up and another being asked of it: the exit never waits
// on the server and ends cleanly, status 0 with the day saved.
TEST_F(OwnServer, TheConsoleEndsCleanlyWhileItsSoundServerIsFrozen)
{
    ConsoleCall console;
    console.start(pulse.server());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(console.heardFor(500, 40000)) << "the call was never heard";
    pulse.freeze();
    // The stream gives the frozen server up after its stall time; the words after
    // that ask for the sink again, and the server never answers that.
    soundtest::pause(SoundStream::StallMs + 2000);
    QElapsedTimer exiting;
    exiting.start();
    const bool ended = console.end(SoundStream::EndWaitMs + 8000);
    const qint64 tookMs = exiting.elapsed();
    pulse.thaw();
    ASSERT_TRUE(ended) << "the console did not end";
    console.expectCleanExit();
    EXPECT_FALSE(console.said.contains("Assertion")) << console.said.constData();
    std::printf("the exit took %lld ms\n", static_cast<long long>(tookMs));
}

namespace {

// Where a tone sounded in a recording: one flag per 5 ms step, for a 20 ms window
// from there, set when the tone's amplitude in it is above -36 dBFS.
std::vector<bool> sounded(const std::vector<qint16>& rec, double hz)
{
    constexpr int N = soundtest::RecordRate / 50;
    constexpr int Hop = soundtest::RecordRate / 200;
    const double coeff = 2 * std::cos(2 * M_PI * hz / soundtest::RecordRate);
    std::vector<bool> on;
    for (std::size_t at = 0; at + N <= rec.size(); at += Hop) {
        double s1 = 0, s2 = 0;
        for (int i = 0; i < N; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (N - 1));
            const double s0 = w * rec[at + std::size_t(i)] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double amplitude = 4 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / N;
        on.push_back(amplitude > 500);
    }
    return on;
}

} // namespace

// Where a tone sounded, from the recording's first sample: the middle of its first
// and last window, in milliseconds, and how long it sounded in between.
struct Heard {
    double fromMs = -1;
    double toMs = -1;
    double soundedMs = 0;
};

Heard heardTone(const std::vector<qint16>& rec, double hz, double afterMs = 0)
{
    const std::vector<bool> on = sounded(rec, hz);
    Heard h;
    for (std::size_t i = std::size_t(afterMs / 5); i < on.size(); ++i) {
        if (!on[i])
            continue;
        if (h.fromMs < 0)
            h.fromMs = double(i) * 5 + 10;
        h.toMs = double(i) * 5 + 10;
        h.soundedMs += 5;
    }
    return h;
}

// No silence inside what was heard of a tone, to the sample.
void expectNoSilenceInside(const std::vector<qint16>& rec, const Heard& h, const char* what)
{
    const auto from = std::size_t(h.fromMs + 10) * soundtest::RecordRate / 1000;
    const auto to = std::size_t(h.toMs - 10) * soundtest::RecordRate / 1000;
    for (const auto& [s, e] : soundtest::silencesIn(rec, from, to))
        ADD_FAILURE() << "a silence of " << double(e - s) * 1000 / soundtest::RecordRate << " ms inside " << what;
}

// A stop is heard at once, however much the stream holds ahead of the loudspeaker:
// what the sink holds of the stopped sound is dropped, and a sound started in its
// place is heard whole from its first sample. A sound already playing beside the
// stopped one is never cut for it: it goes on whole, while the stopped one falls
// silent as at once.
TEST_F(OwnServer, AStoppedSoundFallsSilentAtOnceAndNoSoundBesideItIsCut)
{
    struct Tone {
        double hz;
        int ms;
        QString file;
    };
    Tone stopped{440, 3000, {}}, replacing{1500, 1500, {}}, beside{2500, 2500, {}}, under{800, 3000, {}};
    for (Tone* t : {&stopped, &replacing, &beside, &under}) {
        t->file = QDir(dir.path()).filePath(QString("%1.wav").arg(t->hz));
        ASSERT_TRUE(soundtest::writeTone(t->file, t->hz, t->ms, {44100, 2, 16, false}));
    }

    QElapsedTimer clock;
    clock.start();
    soundtest::MonitorRecording recording(clock);
    ASSERT_TRUE(recording.start(pulse.server(), 20)) << "parec did not start";
    QtWavePlayer one, two;
    soundtest::pause(2500); // the null sink's render-ahead, as above
    bool oneEnded = false, twoEnded = false;
    one.onEnded = [&] { oneEnded = true; };
    two.onEnded = [&] { twoEnded = true; };
    auto now = [&] { return double(clock.nsecsElapsed()) / 1e6; };

    // Alone: stopped by the next file opened on its player.
    ASSERT_TRUE(one.open(stopped.file));
    const double firstPlayedAtMs = now();
    one.play();
    soundtest::pause(1000);
    const double replacedAtMs = now();
    ASSERT_TRUE(one.open(replacing.file));
    one.play();
    ASSERT_TRUE(soundtest::waitUntil([&] { return oneEnded; }, 10000));
    soundtest::pause(500);

    // Beside another sound.
    ASSERT_TRUE(two.open(beside.file));
    two.play();
    soundtest::pause(300);
    ASSERT_TRUE(one.open(under.file));
    one.play();
    soundtest::pause(800);
    const double stopUnderAtMs = now();
    one.stop();
    ASSERT_TRUE(soundtest::waitUntil([&] { return twoEnded; }, 10000));
    soundtest::pause(500);
    recording.stop();

    const std::vector<qint16>& rec = recording.samples;
    const double startMs = recording.startMs();
    const Heard first = heardTone(rec, stopped.hz);
    ASSERT_GE(first.fromMs, 0) << "the first sound was never heard";
    // What the stream holds ahead of the loudspeaker shows in how late a sound starts
    // after its play(): played out, a stop would take as long; dropped, it is silent
    // within a few milliseconds.
    const double aheadMs = startMs + first.fromMs - firstPlayedAtMs;
    const double stopMs = startMs + first.toMs - replacedAtMs;
    EXPECT_LE(stopMs, 100) << "heard " << stopMs << " ms after the file opened in its place";
    EXPECT_LT(stopMs, aheadMs / 2) << "heard " << stopMs << " ms after the file opened in its place, with "
                                   << aheadMs << " ms held ahead";
    const Heard second = heardTone(rec, replacing.hz);
    EXPECT_GE(second.soundedMs, 0.98 * replacing.ms) << "the sound in its place lost its beginning";
    EXPECT_LE(second.toMs - second.fromMs, replacing.ms + 20);
    expectNoSilenceInside(rec, second, "the sound in the stopped one's place");

    const Heard whole = heardTone(rec, beside.hz);
    EXPECT_GE(whole.soundedMs, 0.98 * beside.ms) << "the sound beside the stopped one lost some of itself";
    EXPECT_LE(whole.toMs - whole.fromMs, beside.ms + 20);
    expectNoSilenceInside(rec, whole, "the sound beside the stopped one");
    const Heard cut = heardTone(rec, under.hz);
    const double stopBesideMs = startMs + cut.toMs - stopUnderAtMs;
    EXPECT_LE(stopBesideMs, 100) << "heard " << stopBesideMs << " ms after its stop, beside another sound";
    // Played out, the stopped one's last moments would take about half of what is
    // held ahead.
    EXPECT_LT(stopBesideMs, aheadMs / 4) << "heard " << stopBesideMs << " ms after its stop, beside another sound, with "
                                         << aheadMs << " ms held ahead";
    std::printf("held ahead %.0f ms; stopped alone: heard %.0f ms after; beside another: heard %.0f ms after, the other "
                "heard %.0f of %d ms\n",
                aheadMs, stopMs, stopBesideMs, whole.soundedMs, beside.ms);
}
