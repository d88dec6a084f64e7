#include "QtWavePlayer.h"
#include "RealSoundRig.h"
#include "SoundSettings.h"
#include "SoundTestSupport.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_sound_real_audio";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// A short sentence of real wave files through the real player: each file plays to
// its end before the next starts, in queue order, and a missing file and a file
// that cannot be played are passed over without stopping the chain.
TEST(RealAudio, ASentencePlaysItsFilesOneAfterAnother)
{
    app();
    QTemporaryDir data;
    const QDir dir(data.path());

    const int lengths[] = {300, 150, 250, 200};
    SoundSettings s;
    for (int i = 0; i < 4; ++i) {
        const QString file = QStringLiteral("w%1.wav").arg(i);
        ASSERT_TRUE(soundtest::writeWave(dir.filePath(file), lengths[i], true));
        s.lstSpeaKer[0].append(QFile::encodeName(file));
    }
    s.lstSpeaKer[0].append("missing.wav");
    QFile empty(dir.filePath("empty.wav")); // opens, cannot be played
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    s.lstSpeaKer[0].append("empty.wav");

    soundtest::RealSoundRig rig(s, data.path());
    mSoundMain& q = rig.q;
    soundtest::TimedWavePlayer& player = *rig.player;
    frmSoundMain& mci = *rig.mci;

    // w0, missing, w1, empty, w2, w3.
    const qint16 codes[] = {0, 4, 1, 5, 2, 3};
    ASSERT_TRUE(q.queueCodes(codes, 6, 0));
    mci.Command1_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.ends.size() == 4; }, 20000))
        << "ends: " << player.ends.size() << ", failures: " << player.failures.size();
    QTest::qWait(300); // nothing more may come

    QStringList order;
    for (const auto& e : player.ends)
        order << QFileInfo(e.file).fileName();
    EXPECT_EQ(order, (QStringList{"w0.wav", "w1.wav", "w2.wav", "w3.wav"}));
    ASSERT_EQ(player.failures.size(), 1u);
    EXPECT_EQ(QFileInfo(player.failures[0].file).fileName(), "empty.wav");
    EXPECT_TRUE(q.IsSoundQueueEmpty());

    // One after another, in real time: each end comes at least most of the next
    // file's length after the previous one; the whole run lasts at least the sum.
    const qint64 first = player.starts.front().ms;
    EXPECT_GE(player.ends[0].ms - first, lengths[0] * 8 / 10);
    for (std::size_t i = 1; i < player.ends.size(); ++i)
        EXPECT_GE(player.ends[i].ms - player.ends[i - 1].ms, lengths[i] * 8 / 10) << "file " << i;
    const qint64 total = player.ends.back().ms - first;
    EXPECT_GE(total, (300 + 150 + 250 + 200) * 8 / 10);
    EXPECT_LT(total, 15000) << "the chain did not stall";
    std::printf("sentence of 900 ms of audio took %lld ms\n", static_cast<long long>(total));
    mci.Form_QueryUnload();
}

// Files loaded ahead are the ones played; one that failed while it loaded still
// reports its failure when it is opened, so a chain never waits for it.
TEST(RealAudio, FilesLoadedAheadPlayAndReportTheirFailures)
{
    app();
    QTemporaryDir data;
    const QDir dir(data.path());
    ASSERT_TRUE(soundtest::writeWave(dir.filePath("a.wav"), 150, true));
    QFile empty(dir.filePath("empty.wav"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    QtWavePlayer player;
    int ends = 0;
    int failures = 0;
    player.onEnded = [&] { ++ends; };
    player.onFailed = [&] { ++failures; };
    player.prepare(dir.filePath("a.wav"));
    player.prepare(dir.filePath("empty.wav"));
    player.prepare(dir.filePath("missing.wav"));
    QTest::qWait(1500); // both loads have come to their end
    EXPECT_EQ(failures, 0) << "a file loaded ahead reports nothing until it is opened";

    ASSERT_TRUE(player.open(dir.filePath("empty.wav")));
    player.play();
    EXPECT_EQ(failures, 0) << "never from inside open() or play()";
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 10000));

    ASSERT_TRUE(player.open(dir.filePath("a.wav")));
    player.play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 10000));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(player.open(dir.filePath("missing.wav")));
}

} // namespace
