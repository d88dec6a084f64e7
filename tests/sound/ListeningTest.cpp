// The console's call as a customer in the hall hears it: the real ostrel, offscreen,
// on a pseudo-terminal to busim, plays into a null sink of a PulseAudio daemon of
// the test's own, whose monitor is recorded. Every word is a tone of its own, so
// the recording shows which word sounded, in what order and for how long.
#include "DayFile.h"
#include "DayLists.h"
#include "EndToEnd.h"
#include "FloorTable.h"
#include "GroupConfig.h"
#include "ListeningRig.h"
#include "QtWavePlayer.h"
#include "SoundStream.h"
#include "SoundSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_sound_listening";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// How loud (in milliseconds above -40 dBFS) the recording was from sample from on.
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
                lastLoudMs = double(scanned + Block) * 1000.0 / soundtest::RecordRate;
            }
        }
    }
};

} // namespace

TEST(Listening, ACallIsHeardWordAfterWholeWordInOrder)
{
    app();
    soundtest::PulseDaemon pulse;
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start: " << why.toStdString();

    QTemporaryDir work;
    QDir(work.path()).mkpath("config/ostrel");
    QDir(work.path()).mkpath("data");
    const QString data = work.filePath("data");

    soundtest::CallTones call;
    ASSERT_TRUE(call.write(data));
    ASSERT_EQ(call.words.size(), 31u);
    const SoundSettings& sound = call.settings;
    ASSERT_TRUE(writeFile(QDir(data).filePath(SoundSettings::FileName), sound.save()));

    const QDate today = QDate::currentDate();
    DayLists lists;
    lists.clearLists();
    lists.NextNumber = 2;
    lists.AddTicketToKey(1, "1001");
    ASSERT_TRUE(writeFile(QDir(data).filePath(DayFile::fileName(today)), DayFile::encode(lists, KeyLocks{}, today)));
    GroupConfig groups;
    groups.cboTables(0).setEditText("3");
    groups.cboTables(0).add();
    ASSERT_TRUE(writeFile(QDir(data).filePath("groups.txt"), groups.save()));
    FloorTable floors;
    floors.setTxtStair(3, "2");
    ASSERT_TRUE(writeFile(QDir(data).filePath("stair.txt"), floors.save()));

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
    LoudTime loud;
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

    const soundtest::Hearing heard = soundtest::listen(recording.samples, call.hz);
    const auto& words = call.words;
    std::vector<int> expected;
    for (const auto& w : words)
        expected.push_back(w.tone);
    std::vector<int> order;
    QString report;
    for (const soundtest::HeardWord& h : heard.words) {
        order.push_back(h.tone);
        report += QString(" %1:%2@%3ms").arg(h.tone).arg(h.lengthMs, 0, 'f', 0).arg(h.startMs, 0, 'f', 0);
        if (h.dropoutMs > 0)
            report += QString("(dropout %1 ms)").arg(h.dropoutMs, 0, 'f', 0);
    }
    ASSERT_EQ(order, expected) << "heard (tone:length@start):" << report.toStdString();
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_GE(heard.words[i].lengthMs, 0.95 * words[i].ms)
            << "word " << i << " (table " << words[i].table << ", code " << words[i].code << ") of " << words[i].ms
            << " ms heard for " << heard.words[i].lengthMs << " ms";
        if (i > 0) {
            const soundtest::HeardWord& before = heard.words[i - 1];
            EXPECT_GE(heard.words[i].startMs, before.startMs + before.dropoutMs + before.lengthMs - 1)
                << "word " << i << " began before the previous one ended";
        }
    }
    // Two tones at once only in the few milliseconds where one word hands over to the next.
    EXPECT_LT(heard.longestOverlapMs, 40.0);
    std::printf("heard %zu words; last ends %.0f ms after the first began (files: %.0f ms)%s\n", heard.words.size(),
                heard.words.back().startMs + heard.words.back().lengthMs - heard.words.front().startMs, total,
                qPrintable(report));
}

// The sound server restarted in the middle of a chain of words: the word then playing
// counts as played, the chain goes on in time without sound, and once the server is
// back (Qt's connection to it retries after a few seconds) the words sound again.
TEST(Listening, AChainOutlivesARestartOfTheSoundServer)
{
    app();
    soundtest::PulseDaemon pulse;
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << "the test's sound server did not start: " << why.toStdString();
    qputenv("PULSE_SERVER", pulse.server().toLocal8Bit());
    QTemporaryDir dir;
    const QString word = QDir(dir.path()).filePath("word.wav");
    ASSERT_TRUE(soundtest::writeTone(word, 440, 300, {22050, 1, 16, false}));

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
    ASSERT_TRUE(pulse.start(&why)) << why.toStdString();
    // 30 words of 300 ms: 9 s in real time, however they were played.
    EXPECT_TRUE(QTest::qWaitFor([&] { return int(streamed.size()) == words; }, 30000))
        << "the chain stopped after " << streamed.size() << " words";
    EXPECT_TRUE(std::find(streamed.begin(), streamed.end(), false) != streamed.end())
        << "some words were paced while the server was away";
    EXPECT_TRUE(streamed.back()) << "the stream opened again on the restarted server";
    qunsetenv("PULSE_SERVER");
}
