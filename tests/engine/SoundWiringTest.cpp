#include "Console.h"
#include "Files.h"
#include "SimPlatform.h"
#include "SoundModes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A data folder whose Vietnamese list names v0.wav ... v17.wav, Vietnamese and
// Chinese enabled, English not, "Version 2.0" clear.
class SoundWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        QByteArray txt = "-1\r\n-1\r\n17\r\n";
        for (int code = 0; code < 18; ++code) {
            const QByteArray name = "v" + QByteArray::number(code) + ".wav";
            writeFile(data.filePath(QString::fromLatin1(name)), "RIFF");
            txt += "\"" + name + "\"\r\n";
        }
        txt += "-1\r\n-1\r\n\"101\"\r\n\"0\"\r\n\"0\"\r\n\"0\"\r\n\"0\"\r\n";
        writeFile(data.filePath("sound.txt"), txt);
        writeFile(data.filePath("ringin.wav"), "RIFF");
    }
    QStringList played()
    {
        QStringList out;
        for (const QString& p : sim.simAudio().played)
            out << QFileInfo(p).completeBaseName();
        return out;
    }

    QTemporaryDir data;
    SimPlatform sim;
};

TEST_F(SoundWiring, StartUpLoadsTheTablesAndOpensRingIn)
{
    Console console(sim, data.path());
    console.Form_Load();
    EXPECT_TRUE(console.sound.isLoaded()) << "the tables are read from the settings";
    EXPECT_EQ(QFileInfo(console.soundMain.SpeakerTable[0][15]).fileName(), "v15.wav");
    EXPECT_TRUE(console.soundMain.IsSoundQueueEmpty());
    EXPECT_EQ(console.soundMainForm.Mode(), SoundModes::MciStopped);
    EXPECT_EQ(QFileInfo(console.soundMainForm.mci().fileName()).fileName(), "ringin.wav");

    // The handlers' view: crossed languages, the version switch, the count.
    const CallAnnouncer& a = console.announcer;
    EXPECT_TRUE(a.languageEnabled(0));
    EXPECT_TRUE(a.languageEnabled(1)) << "Chinese: the third box";
    EXPECT_FALSE(a.languageEnabled(2)) << "English: the second box";
    EXPECT_FALSE(a.languageEnabled(3));
    EXPECT_FALSE(a.version2());
    console.announcer.setNextCount(1);
    EXPECT_EQ(console.soundMain.NextCount, 1);

    // A call through the handlers' view plays from the tables.
    console.announcer.PlayFormatNewNotify(" 3 2005", 0);
    console.announcer.PlayCallNewModify(" 32005    1", 0);
    EXPECT_EQ(played(), QStringList{"v15"});
}

TEST_F(SoundWiring, CountTimerTellsWhetherAnnouncementsArePending)
{
    Console console(sim, data.path());
    console.Form_Load();
    console.announcer.PlayFormatNewNotify(" 32005", 0);
    console.announcer.PlayCallNewModify(" 32005    1", 0);
    sim.advance(2100);
    EXPECT_FALSE(console.SoundIdle);
    for (int i = 0; i < 20; ++i)
        sim.simAudio().finishAll();
    sim.advance(2100);
    EXPECT_TRUE(console.SoundIdle);
}

TEST_F(SoundWiring, AScheduledSoundPlaysOnMpl1AndItsEndNeverCutsIntoASentence)
{
    writeFile(data.filePath("time.tmr"), "\"12:00\"\r\n\"13:00\"\r\n\"09:01\"\r\n\"\"\r\n\"17:00\"\r\n\"\"\r\n\"\"\r\n"
                                         "\"\"\r\n\"\"\r\n\"\"\r\n\"v15.wav\"\r\n\"\"\r\n");
    writeFile(data.filePath("time1.tmr"), "\"18:00\"\r\n"); // a report time: scheduled sounds on
    Console console(sim, data.path());
    console.Form_Load();
    sim.advance(65000);
    ASSERT_EQ(played(), QStringList{"v15"}) << "the on-time sound";
    WavePlayer& mpl1 = console.sound.Mpl1();
    EXPECT_EQ(mpl1.mode(), WavePlayer::Mode::Playing);

    console.announcer.PlayFormatNewNotify(" 32005", 0);
    console.announcer.PlayCallNewModify(" 32005    1", 0);
    static_cast<SimWavePlayer&>(mpl1).finish();
    EXPECT_EQ(sim.simAudio().playingNow(), 1) << "Mpl1 took no word";
    for (int i = 0; i < 20; ++i)
        sim.simAudio().finishAll();
    EXPECT_EQ(played(), (QStringList{"v15", "v15", "v10", "v2", "v0", "v0", "v5", "v11", "v3", "v16", "v1"}));

    // "S&top Sound" stops the media players, not the announcement player.
    mpl1.open(data.filePath("v1.wav"));
    mpl1.play();
    console.announcer.PlayFormatNewNotify(" 32005", 0);
    console.cmdStopSnd_Click();
    EXPECT_EQ(mpl1.mode(), WavePlayer::Mode::Stopped);
    EXPECT_EQ(console.soundMainForm.Mode(), SoundModes::MciPlaying);
}

TEST_F(SoundWiring, ExitWritesTheSoundSettingsAndClosesThePlayer)
{
    QFile::remove(data.filePath("sound.txt"));
    Console console(sim, data.path());
    console.Form_Load();
    console.sound.close(); // not loaded at exit: created first, then written
    EXPECT_TRUE(QFile::remove(data.filePath("sound.txt")));
    console.Form_QueryUnload();
    QByteArray bytes;
    ASSERT_EQ(Files::read(data.filePath("sound.txt"), &bytes), Files::ReadResult::Ok);
    EXPECT_EQ(bytes, "-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n\"000\"\r\n\"0\"\r\n\"0\"\r\n\"1\"\r\n\"0\"\r\n");
    EXPECT_EQ(console.soundMainForm.Mode(), SoundModes::MciNotOpen) << "\"Close\" sent";
}

} // namespace
