#include "Files.h"
#include "SimPlatform.h"
#include "SimSoundRig.h"
#include "SoundModes.h"
#include "SoundStore.h"
#include "SoundTestSupport.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A data folder with a speaker list of 18 files per language (v<code>.wav,
// e<code>.wav, c<code>.wav), all three languages enabled, and the players of the
// console started as at start-up.
class SoundPlayers : public ::testing::Test, protected soundtest::SimSoundRig {
protected:
    void SetUp() override
    {
        QByteArray txt = "-1\r\n-1\r\n";
        for (const char* prefix : {"v", "e", "c"}) {
            txt += "17\r\n";
            for (int code = 0; code < 18; ++code) {
                const QByteArray name = prefix + QByteArray::number(code) + ".wav";
                ASSERT_TRUE(soundtest::writeWave(path(QString::fromLatin1(name)), 10));
                txt += "\"" + name + "\"\r\n";
            }
        }
        txt += "\"111\"\r\n\"0\"\r\n\"0\"\r\n\"1\"\r\n\"0\"\r\n";
        QFile f(path("sound.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(txt);
    }

    void start()
    {
        q.LoadSoundTables(store.settings(), data.path());
        q.InitSoundQueue();
        mci.Snd_init();
    }

    QStringList names()
    {
        QStringList out;
        for (const QString& p : sim.simAudio().played)
            out << QFileInfo(p).completeBaseName();
        return out;
    }
    SimWavePlayer& sim1() { return static_cast<SimWavePlayer&>(store.Mpl1()); }
    SimWavePlayer& simMci() { return static_cast<SimWavePlayer&>(mci.mci()); }

    // The call of the worked example (counter 3, ticket 2005, floor 1) in every
    // language, in the order the handlers use.
    void announce(const QByteArray& text = " 32005    1")
    {
        for (quint8 lang : {0, 2, 1}) {
            store.PlayFormatNewNotify(text.left(6), lang);
            store.PlayCallNewModify(text, lang);
        }
    }
    // Ends each file of the announcement player until it stops.
    void playOut()
    {
        for (int guard = 0; guard < 1000 && mci.Mode() == SoundModes::MciPlaying; ++guard)
            simMci().finish();
    }

    static QStringList sentence(const QString& p, bool chinese)
    {
        QStringList s;
        for (int c : {15, 10, 2, 0, 0, 5, 11, 3, 16, 1})
            s << p + QString::number(c);
        if (chinese)
            s << p + "17";
        return s;
    }
    static QStringList workedExample() { return sentence("v", false) + sentence("e", false) + sentence("c", true); }
};

TEST_F(SoundPlayers, AThreeLanguageCallPlaysItsRecordsInOrderOneAtATime)
{
    start();
    EXPECT_EQ(mci.Mode(), SoundModes::MciNotOpen) << "no ringin.wav";
    announce();
    EXPECT_EQ(q.pendingCount(), 30) << "31 records, the first already playing";
    playOut();
    EXPECT_EQ(names(), workedExample());
    EXPECT_EQ(sim.simAudio().mostPlayingAtOnce, 1);
    EXPECT_TRUE(q.IsSoundQueueEmpty());
    EXPECT_EQ(q.SoundQueueRead, 32);
    EXPECT_EQ(q.SoundQueueWrite, 32) << "the chain waits on the record the next write fills";

    // The next announcement goes on from there.
    announce();
    playOut();
    EXPECT_EQ(names(), workedExample() + workedExample());
}

TEST_F(SoundPlayers, WithRingInTheFirstChimeRewindsAndReplacesIt)
{
    ASSERT_TRUE(soundtest::writeWave(path("ringin.wav"), 10));
    start();
    EXPECT_EQ(mci.txtFile, "ringin.wav");
    EXPECT_EQ(mci.Mode(), SoundModes::MciStopped);
    EXPECT_EQ(mci.mci().fileName(), path("ringin.wav"));
    store.PlayFormatNewNotify(" 32005", 0);
    EXPECT_EQ(names(), QStringList{"v15"});
    EXPECT_EQ(mci.Mode(), SoundModes::MciPlaying);
    // Queued while the player plays: not started by the entry points, played next.
    store.PlayFormatNewNotify(" 32005", 2);
    store.PlayCallNewModify(" 3FFFFFFF", 2);
    EXPECT_EQ(names(), QStringList{"v15"});
    playOut();
    EXPECT_EQ(names(), (QStringList{"v15", "e15"}));
}

TEST_F(SoundPlayers, AScheduledSoundEndingMidSentenceNeverPlaysAWordItself)
{
    start();
    ASSERT_TRUE(soundtest::writeWave(path("sched.wav"), 10));
    store.Mpl1().open(path("sched.wav"));
    store.Mpl1().play();
    announce();
    simMci().finish();
    simMci().finish(); // the announcement player is on its third record
    sim1().finish();   // the scheduled sound ends now
    EXPECT_EQ(sim.simAudio().playingNow(), 1) << "only the announcement player sounds";
    EXPECT_NE(store.Mpl1().mode(), WavePlayer::Mode::Playing);
    playOut();
    EXPECT_EQ(names(), QStringList{"sched"} + workedExample()) << "every word once, in order";

    // A preview that ends while the queue is idle with records left starts the chain.
    store.PlaySound_out("sched.wav");
    const qint16 chime = 15;
    q.queueCodes(&chime, 1, 0); // queued without a start request
    sim1().finish();
    EXPECT_EQ(names().last(), "v15");
}

TEST_F(SoundPlayers, AMissingOrUnplayableFileCostsOnlyItsWord)
{
    start();
    QFile::remove(path("v0.wav"));
    sim.simAudio().unplayable << path("v5.wav");
    q.SpeakerTable[0][11].clear(); // a code with no file
    store.PlayFormatNewNotify(" 32005", 0);
    store.PlayCallNewModify(" 32005    1", 0);
    playOut();
    EXPECT_EQ(names(), (QStringList{"v15", "v10", "v2", "v5", "v3", "v16", "v1"}));
    EXPECT_TRUE(q.IsSoundQueueEmpty());
}

TEST_F(SoundPlayers, ASentenceEntryPointStartsOnlyANotOpenPlayer)
{
    start();
    // Not open: even a call with no number starts the player, which finds nothing.
    store.PlayCallNewModify(" 3FFFFFFF", 0);
    EXPECT_TRUE(names().isEmpty());
    store.PlayCallNewModify(" 32005    1", 0);
    EXPECT_EQ(names(), QStringList{"v10"});
    playOut();
    // Stopped with a file open (525): the sentence alone waits for a start request.
    store.PlayCallNewModify(" 32005    1", 0);
    EXPECT_EQ(names().size(), 9);
    // A sentence cut short by a letter does not start the player either.
    ASSERT_TRUE(soundtest::writeWave(path("ringin.wav"), 10));
    q.InitSoundQueue();
    mci.Snd_init();
    store.PlayCallNewModify(" 320x5", 0);
    EXPECT_EQ(q.pendingCount(), 3);
    EXPECT_EQ(mci.Mode(), SoundModes::MciStopped);
}

TEST_F(SoundPlayers, AFullRingDropsWholeChimesAndSentencesNeverHalfOfOne)
{
    start();
    for (int call = 0; call < 7; ++call)
        announce();
    playOut();
    const QStringList played = names();
    // Six whole calls; of the seventh, the Vietnamese chime and sentence and then
    // the two chimes that still fit, each sentence dropped whole.
    QStringList expected;
    for (int i = 0; i < 6; ++i)
        expected += workedExample();
    expected += sentence("v", false);
    expected << "e15" << "c15";
    EXPECT_EQ(played, expected);
}

TEST_F(SoundPlayers, TestFullPlaysTheVisibleListThroughAndStopInterruptsIt)
{
    start();
    store.settings().lstSpeaKer[1] = {"e0.wav", "e1.wav", "e2.wav"};
    store.setCurSpeakerList(1);
    SimWavePlayer& mpl2 = static_cast<SimWavePlayer&>(store.Mpl2());
    store.cmdTestFull_Click();
    EXPECT_FALSE(store.testFullEnabled());
    EXPECT_TRUE(q.TestFullMode);
    for (int i = 0; i < 3; ++i)
        mpl2.finish();
    EXPECT_EQ(names(), (QStringList{"e0", "e1", "e2"}));
    EXPECT_TRUE(store.testFullEnabled());
    EXPECT_FALSE(q.TestFullMode);

    // Stop during a run: the button comes back, the mode stays, the next run starts at 0.
    store.cmdTestFull_Click();
    mpl2.finish();
    store.cmdStop_Click();
    EXPECT_EQ(mpl2.mode(), WavePlayer::Mode::Stopped);
    EXPECT_TRUE(store.testFullEnabled());
    EXPECT_TRUE(q.TestFullMode);
    mpl2.finish(); // stopped: no end event
    store.cmdTestFull_Click();
    EXPECT_EQ(names().mid(3), (QStringList{"e0", "e1", "e0"}));

    // A missing entry stops the run with the button disabled until "&Stop Sound".
    store.cmdStop_Click();
    store.settings().lstSpeaKer[1] = {"e0.wav", "gone.wav", "e2.wav"};
    store.cmdTestFull_Click();
    mpl2.finish();
    mpl2.finish();
    EXPECT_EQ(names().mid(6), QStringList{"e0"});
    EXPECT_FALSE(store.testFullEnabled());
}

TEST_F(SoundPlayers, ClosingTheSettingsWritesThemAndDropsThePlayers)
{
    start();
    QFile::remove(path("sound.txt"));
    store.settings().chkJoinNumber = 1;
    EXPECT_TRUE(store.close());
    EXPECT_FALSE(store.isLoaded());
    QFile f(path("sound.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("\"1\"\r\n\"1\"\r\n"));
    EXPECT_EQ(store.settings().chkJoinNumber, 1) << "the next use reads the file again";

    // A failed write leaves the old file whole and keeps the settings loaded.
    store.settings().chkJoinNumber = 0;
    Files::failWritesAfterBytesForTesting(20);
    EXPECT_FALSE(store.close());
    Files::failWritesAfterBytesForTesting(-1);
    EXPECT_TRUE(store.isLoaded());
    QFile g(path("sound.txt"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_TRUE(g.readAll().endsWith("\"1\"\r\n\"1\"\r\n"));
    EXPECT_TRUE(store.close());
}

TEST(SoundStoreFile, AFileThatCouldNotBeReadIsNotReplacedByDefaults)
{
    soundtest::SimSoundRig rig;
    ASSERT_TRUE(QDir(rig.data.path()).mkdir("sound.txt")); // exists, cannot be read as a file
    SoundStore& store = rig.store;
    store.settings();
    EXPECT_FALSE(store.close());
    EXPECT_FALSE(store.isLoaded()) << "untouched: dropped without a write";
    store.settings().chkVersion = 0;
    EXPECT_FALSE(store.close());
    EXPECT_TRUE(store.isLoaded()) << "changed: the write was tried, failed, and the settings stay";
}

} // namespace
