// The wave reader, the decoded-sound cache and the mixing stream, without a sound
// server: the stream is read by hand, as the sink would pull it.
#include "QtWavePlayer.h"
#include "SinkFeeder.h"
#include "SoundMix.h"
#include "SoundStream.h"
#include "WaveCache.h"
#include "WaveDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <sys/stat.h>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_sound_stream";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

struct Form {
    quint16 tag; // 1 PCM, 3 float, 0xFFFE extensible
    int rate;
    int channels;
    int bits;
};

// A wave file whose every frame holds the given channel values (-1 to 1).
QByteArray wave(const Form& f, int frames, double left = 0.5, double right = -0.25)
{
    const bool isFloat = f.tag == 3;
    const int frameBytes = f.channels * f.bits / 8;
    QByteArray body;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < f.channels; ++c) {
            const double v = c == 0 ? left : right;
            if (isFloat && f.bits == 32) {
                const float x = float(v);
                body.append(reinterpret_cast<const char*>(&x), 4);
            } else if (isFloat) {
                body.append(reinterpret_cast<const char*>(&v), 8);
            } else if (f.bits == 8) {
                body += char(quint8(std::lrint(128 + v * 127)));
            } else {
                const qint64 s = std::llround(v * double((qint64(1) << (f.bits - 1)) - 1));
                for (int b = 0; b < f.bits / 8; ++b)
                    body += char((quint64(s) >> (8 * b)) & 0xff);
            }
        }
    }
    QByteArray w;
    auto u32 = [&w](quint32 v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&w](quint16 v) { w += char(v & 0xff); w += char(v >> 8); };
    const bool ext = f.tag == 0xFFFE;
    w += "RIFF"; u32(quint32(4 + 8 + (ext ? 40 : 16) + 8 + body.size())); w += "WAVE";
    w += "fmt "; u32(ext ? 40 : 16); u16(f.tag); u16(quint16(f.channels)); u32(quint32(f.rate));
    u32(quint32(f.rate * frameBytes)); u16(quint16(frameBytes)); u16(quint16(f.bits));
    if (ext) {
        u16(22); u16(quint16(f.bits)); u32(3);
        u16(1); w += QByteArray(14, '\x01'); // PCM sub-format
    }
    w += "data"; u32(quint32(body.size()));
    return w + body;
}

QByteArray replaced(QByteArray bytes, int at, const QByteArray& with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

QByteArray le32(quint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xff);
    return b;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

std::shared_ptr<DecodedWave> constant(int frames, qint16 value)
{
    auto w = std::make_shared<DecodedWave>();
    w->samples.assign(std::size_t(frames * StreamFormat::Channels), value);
    return w;
}

// What one pull of the stream gave: the samples.
std::vector<qint16> pull(SoundStream& stream, int frames)
{
    std::vector<char> buf(std::size_t(frames * StreamFormat::FrameBytes));
    const qint64 got = stream.read(buf.data(), qint64(buf.size()));
    std::vector<qint16> out(std::size_t(std::max<qint64>(got, 0) / 2));
    std::memcpy(out.data(), buf.data(), out.size() * 2);
    return out;
}

} // namespace

// Every form the reader takes comes out in the stream's format, as long as it went in
// (to the frame), with each channel's value kept and mono on both sides.
TEST(WaveDecoder, ConvertsEveryFormToTheStreamFormat)
{
    const Form forms[] = {
        {1, 8000, 1, 8},   {1, 8000, 1, 16},  {1, 11025, 2, 8},  {1, 22050, 1, 16}, {1, 44100, 2, 16},
        {1, 48000, 2, 24}, {1, 96000, 1, 32}, {3, 44100, 2, 32}, {3, 16000, 1, 64}, {0xFFFE, 48000, 2, 16},
    };
    for (const Form& f : forms) {
        const int frames = f.rate / 4; // 250 ms
        DecodedWave out;
        QString why;
        ASSERT_TRUE(WaveDecoder::decode(wave(f, frames), &out, &why))
            << f.rate << "/" << f.channels << "/" << f.bits << ": " << why.toStdString();
        EXPECT_NEAR(double(out.frames()), StreamFormat::Rate / 4.0, 1.0) << f.rate;
        EXPECT_EQ(out.durationMs(), 250) << f.rate;
        const double tolerance = f.bits == 8 ? 0.01 : 0.0002;
        for (qint64 i : {qint64(0), out.frames() / 2, out.frames() - 1}) {
            EXPECT_NEAR(out.samples[std::size_t(2 * i)] / 32767.0, 0.5, tolerance) << f.rate << "/" << f.bits;
            EXPECT_NEAR(out.samples[std::size_t(2 * i + 1)] / 32767.0, f.channels == 2 ? -0.25 : 0.5, tolerance)
                << f.rate << "/" << f.bits;
        }
    }
}

// A file that holds no sound is refused, whatever lies in it; a header that claims
// more than the file holds plays what is there; nothing reads past the bytes.
TEST(WaveDecoder, BadInputIsRefusedOrCutToWhatIsThere)
{
    const Form cd{1, 44100, 2, 16};
    const QByteArray good = wave(cd, 441); // 10 ms
    QByteArray tooLong = wave({1, 8000, 1, 8}, 8000 * 181, 0.1, 0.1); // 3 min 1 s
    QByteArray nanFloat = wave({3, 44100, 1, 32}, 10, 0, 0);
    const float nan = std::nanf("");
    for (int i = 0; i < 10; ++i)
        std::memcpy(nanFloat.data() + 44 + 4 * i, &nan, 4);
    // An editor's tag between the format and the data, of odd length: a pad byte
    // follows it, and the data chunk starts after that.
    const QByteArray oddTag = good.left(36) + "LIST" + le32(5) + "INFOx" + '\0' + good.mid(36);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool plays;
        qint64 frames; // when it plays
    } cases[] = {
        {"empty file", QByteArray(), false, 0},
        {"text", "hello, this is not a sound at all", false, 0},
        {"RIFF only", "RIFF", false, 0},
        {"RIFF of another kind", replaced(good, 8, "AVI "), false, 0},
        {"no format chunk", replaced(good, 12, "junk"), false, 0},
        {"no data chunk", replaced(good, 36, "junk"), false, 0},
        {"format chunk cut short", good.left(30), false, 0},
        {"compressed samples", replaced(good, 20, QByteArray("\x02\x00", 2)), false, 0},
        {"three channels", replaced(good, 22, QByteArray("\x03\x00", 2)), false, 0},
        {"no channels", replaced(good, 22, QByteArray("\x00\x00", 2)), false, 0},
        {"rate zero", replaced(good, 24, le32(0)), false, 0},
        {"twelve-bit samples", replaced(good, 34, QByteArray("\x0c\x00", 2)), false, 0},
        {"longer than three minutes", tooLong, false, 0},
        {"zero data bytes", replaced(good, 40, le32(0)).left(44), true, 0},
        {"data size lies (more than there)", replaced(good, 40, le32(0x7fffffff)), true, 441},
        {"RIFF size lies", replaced(good, 4, le32(7)), true, 441},
        {"odd byte count", good.left(44 + 4 * 100 + 3), true, 100},
        {"data header cut short", good.left(42), false, 0},
        {"float not a number", nanFloat, true, 10},
        {"odd-length chunk before the data", oddTag, true, 441},
    };
    for (const Case& c : cases) {
        DecodedWave out;
        QString why;
        EXPECT_EQ(WaveDecoder::decode(c.bytes, &out, &why), c.plays) << c.what;
        if (c.plays) {
            EXPECT_EQ(out.frames(), c.frames) << c.what;
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.what;
        }
    }
    DecodedWave out;
    ASSERT_TRUE(WaveDecoder::decode(nanFloat, &out));
    for (qint16 s : out.samples)
        ASSERT_EQ(s, 0) << "a sample that is not a number sounds as silence";

    // Random damage anywhere in a file: never a crash, never a read past its end.
    QRandomGenerator random(18);
    const QByteArray base = wave({1, 22050, 2, 24}, 200);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = base.left(int(random.bounded(base.size() + 1)));
        for (int n = int(random.bounded(6)); n > 0 && !bytes.isEmpty(); --n)
            bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        DecodedWave d;
        if (WaveDecoder::decode(bytes, &d)) {
            EXPECT_LE(d.durationMs(), WaveDecoder::MaxDurationMs);
        }
    }
}

// Each file is decoded once while unchanged; a changed file afresh; the cache keeps
// to its budget, dropping the least recently used; what is not a regular file, or
// is too large, is refused without being read.
TEST(WaveCache, DecodesOnceBoundedByBytesAndRefusesWhatIsNotAFile)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    const Form f{1, 44100, 2, 16};
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        ASSERT_TRUE(writeBytes(d.filePath(name), wave(f, 4410))); // 17,640 bytes decoded each

    WaveCache cache(40000); // room for two
    const auto a = cache.load(d.filePath("a.wav"));
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.load(d.filePath("a.wav")), a) << "decoded once";
    EXPECT_EQ(cache.load(QDir(d.filePath(".")).filePath("a.wav")), a) << "one key per file, however named";
    ASSERT_TRUE(cache.load(d.filePath("b.wav")));
    cache.load(d.filePath("a.wav")); // a is now the most recently used
    ASSERT_TRUE(cache.load(d.filePath("c.wav")));
    EXPECT_EQ(cache.entries(), 2);
    EXPECT_LE(cache.bytesHeld(), 40000);
    EXPECT_EQ(cache.load(d.filePath("a.wav")), a) << "the most recently used stays";

    // A recording replaced on disk is decoded again.
    ASSERT_TRUE(writeBytes(d.filePath("a.wav"), wave(f, 2205)));
    const auto again = cache.load(d.filePath("a.wav"));
    ASSERT_TRUE(again);
    EXPECT_NE(again, a);
    EXPECT_EQ(again->frames(), 2205);
    EXPECT_EQ(a->frames(), 4410) << "a sound still held by a player is not changed under it";

    // Replaced by another recording of the same size: its new modification time tells.
    const QDateTime recorded(QDate(2024, 3, 1), QTime(9, 0));
    ASSERT_TRUE(writeBytes(d.filePath("b.wav"), wave(f, 4410, 0.5, 0.5)));
    ASSERT_TRUE(setModified(d.filePath("b.wav"), recorded));
    const auto first = cache.load(d.filePath("b.wav"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(writeBytes(d.filePath("b.wav"), wave(f, 4410, -0.5, -0.5)));
    ASSERT_TRUE(setModified(d.filePath("b.wav"), recorded.addSecs(60)));
    const auto second = cache.load(d.filePath("b.wav"));
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->samples.front() / 32767.0, -0.5, 0.001) << "the new recording plays, not the old";

    // A FIFO would block a reader forever; a folder, a missing file and a file over
    // the size bound are refused at once.
    ASSERT_EQ(::mkfifo(d.filePath("fifo.wav").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(d.mkdir("folder.wav"));
    QFile big(d.filePath("big.wav"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.write(wave(f, 1)));
    ASSERT_TRUE(big.resize(100 * 1024 * 1024)); // 100 MB, sparse
    big.close();
    QElapsedTimer t;
    t.start();
    for (const char* name : {"fifo.wav", "folder.wav", "missing.wav", "big.wav"}) {
        QString why;
        EXPECT_FALSE(cache.load(d.filePath(name), &why)) << name;
        EXPECT_FALSE(why.isEmpty()) << name;
    }
    EXPECT_LT(t.elapsed(), 2000) << "nothing stalls";
}

// The stream plays what is started at once, stops each read at a sound's end so the
// next follows with no silence, posts the end as an event, scales by the volume, adds
// sounds together without wrapping round, and gives silence when nothing plays.
TEST(SoundStream, MixesSoundsAndEndsEachAtItsLastSample)
{
    app();
    SoundStream stream(SoundStream::Output::ReadByCaller);
    QObject receiver;

    std::vector<qint16> silence = pull(stream, 100);
    ASSERT_EQ(silence.size(), 200u) << "silence when nothing plays, never a short read";
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](qint16 s) { return s == 0; }));

    int endsOfA = 0;
    int startedB = 0;
    const auto b = constant(50, 2000);
    stream.start(constant(30, 1000), 100, &receiver, [&] {
        ++endsOfA;
        stream.start(b, 50, &receiver, [] {});
        ++startedB;
    });
    std::vector<qint16> first = pull(stream, 100);
    ASSERT_EQ(first.size(), 60u) << "the read ends with the sound";
    EXPECT_EQ(first.back(), 1000);
    EXPECT_EQ(endsOfA, 0) << "the end comes as an event, not inside the read";
    QCoreApplication::processEvents();
    ASSERT_EQ(endsOfA, 1);
    std::vector<qint16> next = pull(stream, 100);
    ASSERT_EQ(next.size(), 100u);
    EXPECT_EQ(next.front(), 1000) << "the next sound starts at the very next sample, at half volume";

    // Two at once add; beyond full scale they stay at full scale.
    int loudEnds = 0;
    stream.start(constant(10, 30000), 100, &receiver, [&] { ++loudEnds; });
    const int quiet = stream.start(constant(10, 30000), 100, &receiver, [&] { ++loudEnds; });
    stream.stop(quiet);
    stream.start(constant(10, 20000), 100, &receiver, [&] { ++loudEnds; });
    std::vector<qint16> loud = pull(stream, 100);
    ASSERT_EQ(loud.size(), 20u);
    EXPECT_EQ(loud.front(), 32767);
    QCoreApplication::processEvents();
    EXPECT_EQ(loudEnds, 2) << "a stopped sound gives no end";

    // A sound with no samples ends at once, as an event; one whose receiver is gone
    // ends without calling anything.
    int emptyEnds = 0;
    stream.start(constant(0, 0), 100, &receiver, [&] { ++emptyEnds; });
    EXPECT_EQ(emptyEnds, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return emptyEnds == 1; }, 1000));
    {
        QObject gone;
        stream.start(constant(5, 1), 100, &gone, [&] { ADD_FAILURE() << "called for a receiver that is gone"; });
        pull(stream, 10);
    }
    QCoreApplication::processEvents();
}

// A wave whose every frame holds its own index (both channels), to tell from a
// pulled sample which frame of the sound it was.
std::shared_ptr<DecodedWave> counting(int frames, qint16 base)
{
    auto w = std::make_shared<DecodedWave>();
    for (int i = 0; i < frames; ++i)
        w->samples.insert(w->samples.end(), StreamFormat::Channels, qint16(base + i));
    return w;
}

// The first sample the audio thread's device gives, pulling up to frames of the mix
// (a read ends early where a sound ends).
qint16 feed(SinkFeeder& feeder, int frames)
{
    std::vector<char> buf(std::size_t(frames * StreamFormat::FrameBytes));
    EXPECT_GT(feeder.feed(buf.data(), qint64(buf.size())), 0);
    qint16 first;
    std::memcpy(&first, buf.data(), sizeof first);
    return first;
}

// A stop drops what the sink holds, in whatever order the audio thread mixed: a sound
// started after the stop and fed before the drop plays again from its first sample,
// and a drop that would cut a sound heard in part, or lose one that ended unheard, is
// not made.
TEST(SinkFeeder, ADropStartsTheSoundsNobodyHeardAgainAndCutsNoneHeardInPart)
{
    app();
    enum class Beside { None, HeardInPart, EndedUnheard };
    struct Case {
        const char* what;
        Beside beside;
        qint64 played; // of the 2000 frames fed, the stopped sound's the first 1000
        bool dropped;
    };
    const Case cases[] = {
        {"a sound started after the stop, mixed before the drop", Beside::None, 500, true},
        {"beside a sound heard in part", Beside::HeardInPart, 500, false},
        {"beside a sound that ended unheard", Beside::EndedUnheard, 500, false},
        {"the stopped sound all played already", Beside::None, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mix = std::make_shared<SoundMix>();
        SinkFeeder feeder(mix);
        const int stopped = 1, started = 2, beside = 3;
        mix->voices[stopped] = {constant(10000, 1), 0, 100};
        if (c.beside == Beside::HeardInPart)
            mix->voices[beside] = {constant(10000, 1), 0, 100};
        feed(feeder, 1000); // the sink holds these; 500 of them were played
        // The interface thread stops one sound and starts another...
        mix->voices.erase(stopped);
        mix->voices[started] = {counting(3000, 100), 0, 100};
        if (c.beside == Beside::EndedUnheard)
            mix->voices[beside] = {constant(200, 1), 0, 100};
        // ...which the audio thread mixes before the drop comes.
        feed(feeder, 1000);
        if (c.beside == Beside::EndedUnheard)
            feed(feeder, 1000); // the rest after its end
        EXPECT_EQ(feeder.prepareDrop(stopped, c.played), c.dropped);
        if (c.dropped)
            EXPECT_EQ(feed(feeder, 100), 100) << "the sound started meanwhile lost its beginning";
        else
            EXPECT_NE(mix->voices[started].frame, 0) << "a sound was started again without a drop";
    }
}

// Work handed to the audio thread runs promptly however it meets the thread's loop:
// posted from inside a task, or while the thread runs an earlier one. No sound server
// is asked for, so nothing but the post itself can wake the loop.
TEST(SinkFeeder, APostRunsPromptlyWhateverTheAudioThreadIsDoing)
{
    app();
    enum class When { FromInsideATask, WhileATaskRuns };
    for (When when : {When::FromInsideATask, When::WhileATaskRuns}) {
        SCOPED_TRACE(when == When::FromInsideATask ? "posted from inside a task" : "posted while a task runs");
        SinkFeeder feeder(std::make_shared<SoundMix>());
        std::thread audio([&] { feeder.run(); });
        std::mutex m;
        std::condition_variable changed;
        bool running = false, posted = false, ran = false;
        auto second = [&] {
            std::lock_guard<std::mutex> l(m);
            ran = true;
            changed.notify_all();
        };
        feeder.post([&] {
            if (when == When::FromInsideATask) {
                feeder.post(second);
                return;
            }
            std::unique_lock<std::mutex> l(m);
            running = true;
            changed.notify_all();
            changed.wait(l, [&] { return posted; });
        });
        if (when == When::WhileATaskRuns) {
            std::unique_lock<std::mutex> l(m);
            changed.wait(l, [&] { return running; });
            l.unlock();
            feeder.post(second);
            l.lock();
            posted = true;
            changed.notify_all();
        }
        {
            std::unique_lock<std::mutex> l(m);
            EXPECT_TRUE(changed.wait_for(l, std::chrono::seconds(1), [&] { return ran; }))
                << "the task posted was not run";
        }
        feeder.post([&] { feeder.closeDown(); });
        audio.join();
    }
}

// The post that ends the audio thread is done with the feeder before that thread may
// delete it, as the stream's threads delete theirs. A thread kept awake (here by a task
// that posts itself again, as a streaming sink keeps it awake) can take the closing task
// off the queue before the post's wake-up reaches it: then only the queue's lock orders
// the poster's last touches before the delete. Only ThreadSanitizer sees a fault here
// (the CI's thread stage runs this); many closes, so that some meet in that order.
TEST(SinkFeeder, APostIsDoneWithTheFeederBeforeItsThreadMayDeleteIt)
{
    app();
    for (int close = 0; close < 200; ++close) {
        auto* feeder = new SinkFeeder(std::make_shared<SoundMix>());
        std::atomic<int> rounds{0};
        std::function<void()> busy = [&] {
            ++rounds;
            feeder->post(busy);
        };
        std::thread audio([feeder] {
            feeder->run();
            delete feeder;
        });
        feeder->post(busy);
        while (rounds.load(std::memory_order_relaxed) < 3)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        feeder->post([feeder] { feeder->closeDown(); });
        audio.join();
    }
}

// With no sound server the player keeps time: a file ends no sooner than its length
// after play(); a file that cannot be played fails at once, as an event.
TEST(QtWavePlayer, WithoutASoundServerPacesEachFileAndFailsBadOnesAtOnce)
{
    app();
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    QTemporaryDir dir;
    const QDir d(dir.path());
    ASSERT_TRUE(writeBytes(d.filePath("word.wav"), wave({1, 22050, 1, 16}, 22050 * 3 / 10))); // 300 ms
    ASSERT_TRUE(writeBytes(d.filePath("text.wav"), "not a wave"));
    ASSERT_TRUE(writeBytes(d.filePath("empty.wav"), wave({1, 22050, 1, 16}, 0)));

    QtWavePlayer player;
    int ends = 0;
    int failures = 0;
    player.onEnded = [&] { ++ends; };
    player.onFailed = [&] { ++failures; };
    QElapsedTimer t;

    ASSERT_TRUE(player.open(d.filePath("word.wav")));
    t.start();
    player.play();
    EXPECT_EQ(player.mode(), WavePlayer::Mode::Playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 5000));
    EXPECT_GE(t.elapsed(), 295);
    EXPECT_EQ(player.mode(), WavePlayer::Mode::Stopped);

    ASSERT_TRUE(player.open(d.filePath("text.wav")));
    player.play();
    EXPECT_EQ(failures, 0) << "never from inside play()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 1000));
    EXPECT_EQ(ends, 1);

    ASSERT_TRUE(player.open(d.filePath("empty.wav")));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 2; }, 1000)) << "no samples: played at once";

    // A stop, or a new file, silences the old one's end.
    ASSERT_TRUE(player.open(d.filePath("word.wav")));
    player.play();
    player.stop();
    ASSERT_TRUE(player.open(d.filePath("word.wav")));
    player.play();
    player.close();
    QTest::qWait(500);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(failures, 1);
    qunsetenv("PULSE_SERVER");
}
