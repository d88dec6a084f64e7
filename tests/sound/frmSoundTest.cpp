#include "Files.h"
#include "SimPlatform.h"
#include "SimSoundRig.h"
#include "SoundStore.h"
#include "SoundTestSupport.h"
#include "frmSound.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"
#include "../platform/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList entries(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class frmSoundTest : public ::testing::Test, protected soundtest::SimSoundRig {
protected:
    void SetUp() override { app(); }

    QByteArray file() const
    {
        QByteArray bytes;
        Files::read(path("sound.txt"), &bytes);
        return bytes;
    }
};

TEST_F(frmSoundTest, ShowsTheStoredSettingsAndEditsThemLive)
{
    Files::writeAtomic(path("sound.txt"), "1\r\n\"a.wav\"\r\n\"b.wav\"\r\n0\r\n\"m.wav\"\r\n"
                                          "-1\r\n-1\r\n-1\r\n\"1\"\r\n\"40\"\r\n\"0\"\r\n\"1\"\r\n\"0\"\r\n");
    frmSound dlg(store, sim.simChooser());
    EXPECT_EQ(dlg.windowTitle(), "Set Sounds");
    EXPECT_EQ(entries(child<QListWidget>(&dlg, "lstFilename")), (QStringList{"a.wav", "b.wav"}));
    EXPECT_TRUE(child<QCheckBox>(&dlg, "chkLanguage_0")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "chkLanguage_1")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dlg, "chkVersion")->isChecked());
    EXPECT_EQ(child<QScrollBar>(&dlg, "HSVolume")->value(), 40);
    EXPECT_EQ(child<QLabel>(&dlg, "lblValue")->text(), "40");
    EXPECT_TRUE(child<QRadioButton>(&dlg, "optViet_0")->isChecked());

    // Edits reach the settings at once, before the dialog closes.
    click(&dlg, "chkLanguage_2");
    EXPECT_EQ(store.settings().chkLanguage[2], 1);
    click(&dlg, "chkJoinNumber");
    EXPECT_EQ(store.settings().chkJoinNumber, 1);
    child<QScrollBar>(&dlg, "HSVolume")->setValue(55);
    EXPECT_EQ(child<QLabel>(&dlg, "lblValue")->text(), "55");

    // Add to the English list from the file list; Delete moves the later entries up.
    click(&dlg, "optViet_1");
    EXPECT_EQ(store.CurSpeakerList(), 1);
    auto* files = child<QListWidget>(&dlg, "lstFilename");
    for (int row : {0, 1, 0})
        files->setCurrentRow(row), click(&dlg, "cmdAddNum");
    auto* english = child<QListWidget>(&dlg, "lstSpeaKer_1");
    EXPECT_EQ(entries(english), (QStringList{"a.wav", "b.wav", "a.wav"}));
    english->setCurrentRow(0);
    click(&dlg, "cmdDeleteS");
    EXPECT_EQ(store.settings().lstSpeaKer[1], (QList<QByteArray>{"b.wav", "a.wav"}));
    english->setCurrentRow(1);
    dlg.lstSpeaKer_Click(1);
    EXPECT_EQ(english->toolTip(), "ITEM : 1");
    EXPECT_TRUE(store.settings().lstSpeaKer[0].isEmpty());

    click(&dlg, "cmdExit");
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(file(), "1\r\n\"a.wav\"\r\n\"b.wav\"\r\n0\r\n\"m.wav\"\r\n-1\r\n1\r\n\"b.wav\"\r\n\"a.wav\"\r\n-1\r\n"
                      "\"101\"\r\n\"55\"\r\n\"0\"\r\n\"1\"\r\n\"1\"\r\n");
}

TEST_F(frmSoundTest, SetMusicTurnsTheFileButtonsToTheMusicListButAddStillTakesFiles)
{
    Files::writeAtomic(path("sound.txt"), "0\r\n\"a.wav\"\r\n0\r\n\"m.wav\"\r\n");
    ASSERT_TRUE(soundtest::writeWave(path("m.wav"), 10));
    frmSound dlg(store, sim.simChooser());
    auto* files = child<QListWidget>(&dlg, "lstFilename");
    auto* music = child<QListWidget>(&dlg, "lstMusic");
    files->setCurrentRow(0);
    click(&dlg, "chkMusic");
    EXPECT_EQ(qobject_cast<QStackedWidget*>(music->parentWidget())->currentWidget(), music);

    sim.simChooser().answers = {"/x/new.wav", "/x/bad\".wav", ""};
    click(&dlg, "CmdBrowse");
    click(&dlg, "CmdBrowse"); // a double quote cannot be stored: refused
    click(&dlg, "CmdBrowse"); // cancelled
    EXPECT_EQ(store.settings().lstMusic, (QList<QByteArray>{"m.wav", "/x/new.wav"}));
    EXPECT_EQ(sim.simChooser().requests.value(0).selected, 0) << "music: all files first";
    EXPECT_EQ(sim.simChooser().requests.value(0).filters,
              (QStringList{"All files (*.*)", "Wave files (*.wav)"}));

    music->setCurrentRow(0);
    click(&dlg, "PlaySound");
    EXPECT_EQ(sim.simAudio().played, QStringList{path("m.wav")}) << "the preview plays from the music list";
    click(&dlg, "cmdAddNum");
    EXPECT_EQ(store.settings().lstSpeaKer[0], QList<QByteArray>{"a.wav"}) << "Add always takes the file list";
    music->setCurrentRow(1);
    click(&dlg, "cmdDeleteNum");
    EXPECT_EQ(store.settings().lstMusic, QList<QByteArray>{"m.wav"});
    click(&dlg, "cmdCear");
    EXPECT_TRUE(store.settings().lstMusic.isEmpty());
    EXPECT_EQ(store.settings().lstFilename, QList<QByteArray>{"a.wav"});

    click(&dlg, "chkMusic");
    sim.simChooser().answers = {"/x/f.wav"};
    click(&dlg, "CmdBrowse");
    EXPECT_EQ(sim.simChooser().requests.last().selected, 1) << "files: wave files first";
    EXPECT_EQ(store.settings().lstFilename, (QList<QByteArray>{"a.wav", "/x/f.wav"}));
    click(&dlg, "cmdClearS");
    EXPECT_TRUE(store.settings().lstSpeaKer[0].isEmpty());
    dlg.reject(); // the close box
    EXPECT_TRUE(file().startsWith("1\r\n\"a.wav\"\r\n\"/x/f.wav\"\r\n-1\r\n-1\r\n"));
}

TEST_F(frmSoundTest, PreviewWhileAnnouncementsArePendingIsQuieter)
{
    ASSERT_TRUE(soundtest::writeWave(path("p.wav"), 10));
    bool idle = true;
    store.soundIdle = [&] { return idle; };
    store.PlaySound_out("p.wav");
    EXPECT_EQ(static_cast<SimWavePlayer&>(store.Mpl1()).volume, 100);
    idle = false;
    store.PlaySound_out("p.wav");
    EXPECT_EQ(static_cast<SimWavePlayer&>(store.Mpl1()).volume, SoundStore::kPreviewVolumeWhileBusy);
    EXPECT_EQ(sim.simAudio().played.size(), 2);
}

TEST_F(frmSoundTest, TheTestFullButtonFollowsTheRun)
{
    ASSERT_TRUE(soundtest::writeWave(path("e0.wav"), 10));
    store.settings().lstSpeaKer[0] = {"e0.wav"};
    frmSound dlg(store, sim.simChooser());
    auto* testFull = child<QPushButton>(&dlg, "cmdTestFull");
    click(&dlg, "cmdTestFull");
    EXPECT_FALSE(testFull->isEnabled());
    click(&dlg, "cmdStop");
    EXPECT_TRUE(testFull->isEnabled());
    EXPECT_EQ(child<QPushButton>(&dlg, "cmdStop")->text(), "&Stop Sound");
}

} // namespace
