#include "QtWavePlayer.h"
#include "SimWavePlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A mono 8 kHz 16-bit wave file of ms milliseconds of silence.
void writeWave(const QString& path, int ms)
{
    const quint32 samples = 8000u * ms / 1000u;
    const quint32 dataBytes = samples * 2;
    QByteArray w;
    auto u32 = [&w](quint32 v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&w](quint16 v) { w += char(v & 0xff); w += char(v >> 8); };
    w += "RIFF"; u32(36 + dataBytes); w += "WAVE";
    w += "fmt "; u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    w += "data"; u32(dataBytes); w += QByteArray(int(dataBytes), '\0');
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(w);
}

TEST(QtWavePlayer, PlaysAFileToItsEndAndCanChainTheNextFromTheEndEvent)
{
    int argc = 1;
    char name[] = "test_wave";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString a = QDir(dir.path()).filePath("a.wav");
    const QString b = QDir(dir.path()).filePath("b.wav");
    writeWave(a, 200);
    writeWave(b, 200);

    QtWavePlayer player;
    EXPECT_EQ(player.mode(), WavePlayer::Mode::NotOpen);
    EXPECT_FALSE(player.open(QDir(dir.path()).filePath("missing.wav")));
    EXPECT_EQ(player.mode(), WavePlayer::Mode::NotOpen);

    QStringList ended;
    player.onEnded = [&] {
        ended << player.fileName();
        if (ended.size() == 1 && player.open(b)) // the next file, from inside the end event
            player.play();
    };
    ASSERT_TRUE(player.open(a));
    EXPECT_EQ(player.mode(), WavePlayer::Mode::Stopped);
    player.play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 10000)) << ended.join(',').toStdString();
    EXPECT_EQ(ended, (QStringList{a, b}));

    // A stop gives no end event.
    ASSERT_TRUE(player.open(a));
    player.play();
    player.stop();
    QTest::qWait(500);
    EXPECT_EQ(ended.size(), 2);
    player.close();
    EXPECT_EQ(player.mode(), WavePlayer::Mode::NotOpen);
}

TEST(SimWavePlayer, RecordsPlaysAndEndsOnRequest)
{
    QTemporaryDir dir;
    const QString a = QDir(dir.path()).filePath("a.wav");
    writeWave(a, 10);
    SimAudio audio;
    SimWavePlayer p(audio);
    int ends = 0;
    p.onEnded = [&] { ++ends; };
    EXPECT_FALSE(p.open(QDir(dir.path()).filePath("none.wav")));
    p.play();
    EXPECT_TRUE(audio.played.isEmpty());
    ASSERT_TRUE(p.open(a));
    p.play();
    EXPECT_EQ(p.mode(), WavePlayer::Mode::Playing);
    audio.finishAll();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(p.mode(), WavePlayer::Mode::Stopped);
    audio.finishAll(); // nothing playing: no second end
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(audio.played, QStringList{a});
}

} // namespace
