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
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QStringList entries(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A mouse click on a list's entry, which selects it.
void clickRow(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Presses Tab in the active window until target has the focus (false if it never does).
bool tabTo(QWidget* window, QWidget* target)
{
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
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

// A preview while announcements are pending is quieter, and only that preview: what
// the preview player plays next is heard at full volume, whether it follows the quiet
// preview's end, cuts it short, or follows a stop.
TEST_F(frmSoundTest, APreviewWhileAnnouncementsArePendingIsQuieterAndOnlyThatPreview)
{
    ASSERT_TRUE(soundtest::writeWave(path("p.wav"), 10));
    ASSERT_TRUE(soundtest::writeWave(path("sched.wav"), 10));
    bool idle = true;
    store.soundIdle = [&] { return idle; };
    const auto preview = [&](bool whileIdle) {
        idle = whileIdle;
        store.PlaySound_out("p.wav");
    };
    const auto scheduled = [&] { // as the service hours' "Play" starts a scheduled sound
        WavePlayer& mpl1 = store.Mpl1();
        if (mpl1.open(path("sched.wav")))
            mpl1.play();
    };
    // The volume a file is heard at now (-1: it is not playing), read from the players
    // themselves, not through the store.
    const auto heardAt = [&](const QString& file) {
        for (const SimWavePlayer* p : sim.simAudio().players)
            if (p->mode() == WavePlayer::Mode::Playing && p->fileName() == path(file))
                return p->volume;
        return -1;
    };
    const int quiet = SoundStore::kPreviewVolumeWhileBusy;
    const int full = 100;

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* heard;
        int volume;
    } steps[] = {
        {"a preview while idle", [&] { preview(true); }, "p.wav", full},
        {"a preview while busy", [&] { preview(false); }, "p.wav", quiet},
        {"its end, then a preview while idle", [&] { sim.simAudio().finishAll(); preview(true); }, "p.wav", full},
        {"a preview while busy", [&] { preview(false); }, "p.wav", quiet},
        {"its end, then a scheduled sound", [&] { sim.simAudio().finishAll(); scheduled(); }, "sched.wav", full},
        {"a preview while busy", [&] { preview(false); }, "p.wav", quiet},
        {"a scheduled sound cutting it short", scheduled, "sched.wav", full},
        {"two previews while busy", [&] { preview(false); preview(false); }, "p.wav", quiet},
        {"Stop Sound, then a scheduled sound", [&] { store.cmdStop_Click(); scheduled(); }, "sched.wav", full},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(heardAt(step.heard), step.volume) << step.what;
        EXPECT_EQ(sim.simAudio().playingNow(), 1) << step.what;
    }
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

TEST_F(frmSoundTest, DeleteRemovesOnlyTheEntryTheOperatorSelected)
{
    struct Case {
        const char* list;
        const char* button;
        QList<QByteArray> SoundSettings::*field; // null: the Vietnamese speaker list
    };
    const Case cases[] = {
        {"lstFilename", "cmdDeleteNum", &SoundSettings::lstFilename},
        {"lstSpeaKer_0", "cmdDeleteS", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Files::writeAtomic(path("sound.txt"), "2\r\n\"a.wav\"\r\n\"b.wav\"\r\n\"c.wav\"\r\n-1\r\n"
                                              "2\r\n\"a.wav\"\r\n\"b.wav\"\r\n\"c.wav\"\r\n-1\r\n-1\r\n");
        frmSound dlg(store, sim.simChooser());
        auto entriesOf = [&]() -> const QList<QByteArray>& {
            return c.field ? store.settings().*c.field : store.settings().lstSpeaKer[0];
        };
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto* list = child<QListWidget>(&dlg, c.list);

        // Focus given by Tab makes a row current without selecting it.
        ASSERT_TRUE(tabTo(&dlg, list));
        EXPECT_TRUE(list->selectedItems().isEmpty());
        click(&dlg, c.button);
        EXPECT_EQ(entriesOf(), (QList<QByteArray>{"a.wav", "b.wav", "c.wav"})) << "nothing selected: nothing deleted";
        click(&dlg, "PlaySound");
        click(&dlg, "cmdAddNum");
        EXPECT_TRUE(sim.simAudio().played.isEmpty());
        EXPECT_EQ(store.settings().lstSpeaKer[0].size(), 3);

        // The selected entry goes, and only it: a second click deletes nothing unasked.
        clickRow(list, 1);
        click(&dlg, c.button);
        EXPECT_EQ(entriesOf(), (QList<QByteArray>{"a.wav", "c.wav"}));
        click(&dlg, c.button);
        EXPECT_EQ(entriesOf(), (QList<QByteArray>{"a.wav", "c.wav"}));
        EXPECT_TRUE(list->selectedItems().isEmpty());
        clickRow(list, 0);
        click(&dlg, c.button);
        EXPECT_EQ(entriesOf(), QList<QByteArray>{"c.wav"});
        click(&dlg, "cmdExit");
    }
}

TEST_F(frmSoundTest, AGreyedBoxOnlyTicksAndClearsWhenClicked)
{
    Files::writeAtomic(path("sound.txt"), "-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n\"222\"\r\n\"0\"\r\n\"2\"\r\n\"2\"\r\n\"2\"\r\n");
    struct Case {
        const char* box;
        int SoundSettings::*value; // null: the language box of index language
        int language;
    };
    const Case cases[] = {
        {"chkLanguage_0", nullptr, 0},
        {"chkLanguage_1", nullptr, 1},
        {"chkLanguage_2", nullptr, 2},
        {"chkPlayMusic", &SoundSettings::chkPlayMusic, 0},
        {"chkVersion", &SoundSettings::chkVersion, 0},
        {"chkJoinNumber", &SoundSettings::chkJoinNumber, 0},
    };
    frmSound dlg(store, sim.simChooser());
    for (const Case& c : cases) {
        auto value = [&] {
            return c.value ? store.settings().*c.value : store.settings().chkLanguage[std::size_t(c.language)];
        };
        EXPECT_EQ(child<QCheckBox>(&dlg, c.box)->checkState(), Qt::PartiallyChecked) << c.box << ": shown greyed";
        std::vector<int> clicks;
        for (int i = 0; i < 3; ++i) {
            click(&dlg, c.box);
            clicks.push_back(value());
        }
        EXPECT_EQ(clicks, (std::vector<int>{0, 1, 0})) << c.box;
    }
}

TEST_F(frmSoundTest, AStoredVolumeOutsideTheBarStaysUntilTheBarIsMoved)
{
    struct Case {
        QByteArray stored;
        int bar;
    };
    const Case cases[] = {{"500", 100}, {"-3", 0}, {"37", 37}};
    auto withVolume = [](const QByteArray& v) {
        return "-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n\"100\"\r\n\"" + v + "\"\r\n\"0\"\r\n\"1\"\r\n\"0\"\r\n";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Files::writeAtomic(path("sound.txt"), withVolume(c.stored));
        {
            frmSound dlg(store, sim.simChooser());
            EXPECT_EQ(child<QScrollBar>(&dlg, "HSVolume")->value(), c.bar);
            EXPECT_EQ(child<QLabel>(&dlg, "lblValue")->text(), QString::fromLatin1(c.stored)) << "what is stored";
            click(&dlg, "chkJoinNumber");
            click(&dlg, "chkJoinNumber");
            click(&dlg, "cmdExit");
        }
        EXPECT_EQ(file(), withVolume(c.stored)) << "closed untouched: kept as stored";

        // A click in the bar's trough, right of the handle at 0 or left of it at 100.
        frmSound dlg(store, sim.simChooser());
        auto* bar = child<QScrollBar>(&dlg, "HSVolume");
        bar->resize(200, bar->height());
        const int x = bar->value() > 50 ? 30 : bar->width() - 30;
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
        const int moved = bar->value();
        EXPECT_NE(moved, c.bar);
        EXPECT_EQ(child<QLabel>(&dlg, "lblValue")->text(), QString::number(moved));
        click(&dlg, "cmdExit");
        EXPECT_EQ(file(), withVolume(QByteArray::number(moved)));
    }
}

TEST_F(frmSoundTest, AFileThatDidNotReadWholeIsKeptAsideBeforeItIsFirstRewritten)
{
    const QByteArray whole = "0\r\n\"a.wav\"\r\n-1\r\n0\r\n\"a.wav\"\r\n-1\r\n-1\r\n"
                             "\"100\"\r\n\"0\"\r\n\"0\"\r\n\"1\"\r\n\"0\"\r\n";
    struct Case {
        const char* what;
        QByteArray file;
        bool keptAside;
    };
    const Case cases[] = {
        {"whole", whole, false},
        {"one language digit, as a whole file may have", QByteArray(whole).replace("\"100\"", "\"1\""), false},
        {"blank lines after the last value", whole + "\r\n\r\n", false},
        {"cut short before the languages", whole.left(whole.indexOf("\"100\"")), true},
        {"cut inside the file list", "3\r\n\"a.wav\"\r\n", true},
        {"a volume that is no whole number", QByteArray(whole).replace("\"0\"\r\n\"0\"\r\n\"1\"", "\"x\"\r\n\"0\"\r\n\"1\""), true},
        {"a greyed digit out of range", QByteArray(whole).replace("\"100\"", "\"170\""), true},
        {"an entry that cannot be stored again", QByteArray(whole).replace("\"a.wav\"\r\n-1", "a\"b.wav\r\n-1"), true},
        {"more than the format holds", whole + "\"extra\"\r\n", true},
        {"empty", "", true},
        {"larger than any sound.txt", whole + QByteArray(Files::DefaultMaxBytes, '\n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(data.path()).removeRecursively();
        QDir().mkpath(data.path());
        ASSERT_TRUE(Files::writeAtomic(path("sound.txt"), c.file));
        store.settings().chkJoinNumber = 1; // a change, so even a file that could not be read is rewritten
        ASSERT_TRUE(store.close());
        const QStringList aside = QDir(data.path()).entryList({"sound.txt.damaged-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), c.keptAside ? 1 : 0);
        if (c.keptAside) {
            QByteArray kept;
            Files::read(path(aside[0]), &kept, 2 * Files::DefaultMaxBytes);
            EXPECT_EQ(kept, c.file) << "kept byte for byte";
            EXPECT_EQ(aside[0], "sound.txt.damaged-" + sim.clock().now().toString("yyyyMMdd-hhmmss"));
        }
        // The rewritten file reads whole: the next close keeps no second copy.
        store.settings();
        ASSERT_TRUE(store.close());
        EXPECT_EQ(QDir(data.path()).entryList({"sound.txt.damaged-*"}, QDir::Files).size(), c.keptAside ? 1 : 0);
    }
}

} // namespace
