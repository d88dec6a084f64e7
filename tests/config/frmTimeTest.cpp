#include "ServiceHoursStore.h"
#include "SimPlatform.h"
#include "frmTime.h"
#include "mTime.h"
#include "Files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class frmTimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_time";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        player = sim.createWavePlayer();
        QFile::copy(TEST_FIXTURES "/time.tmr", store.filePath());
        QFile(store.filePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    std::unique_ptr<frmTime> open()
    {
        auto dlg = std::make_unique<frmTime>(store, sim.fileChooser());
        dlg->show();
        return dlg;
    }

    void type(QLineEdit* box, const QString& text)
    {
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    QString wave(const QString& name)
    {
        const QString p = QDir(dir.path()).filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }

    SimPlatform sim;
    QTemporaryDir dir;
    std::unique_ptr<WavePlayer> player;
    ServiceHoursStore store{dir.path(), [this] { return player.get(); }};
};

TEST_F(frmTimeTest, ShowsTheStoredValuesUnderItsCaption)
{
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Set Time "));
    EXPECT_EQ(dlg->txtBeginTime(0)->text(), "12:00");
    EXPECT_EQ(dlg->txtEndTime0()->text(), "13:00");
    EXPECT_EQ(dlg->txtBeginTime(1)->text(), "08:00");
    EXPECT_EQ(dlg->txtBeginTime(2)->text(), "17:00");
    EXPECT_EQ(dlg->cmdPlay(3)->text(), "Play");
    EXPECT_EQ(dlg->cmdPlay(3)->toolTip(), "/sounds/close.wav");
    EXPECT_EQ(dlg->cmdSound(3)->text(), "Browse..");
    EXPECT_EQ(dlg->cmdOK()->text(), "OK");
    EXPECT_EQ(dlg->cmdCancel()->text(), "Cancel");
    EXPECT_EQ(dlg->cmdApply()->text(), "Apply");
}

TEST_F(frmTimeTest, ApplyWritesTheFileByteForByteAndKeepsTheHiddenValues)
{
    auto dlg = open();
    type(dlg->txtBeginTime(1), "07:30");
    QTest::mouseClick(dlg->cmdApply(), Qt::LeftButton);
    EXPECT_EQ(readAll(store.filePath()), readAll(TEST_FIXTURES "/time-on-0730.tmr"));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->txtBeginTime(1)->text(), "07:30");
    EXPECT_TRUE(store.isLoaded());

    QTest::mouseClick(dlg->cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(readAll(store.filePath()), readAll(TEST_FIXTURES "/time-on-0730.tmr"));
}

TEST_F(frmTimeTest, EditsCountAtOnceAndEveryOtherCloseDropsThem)
{
    const QByteArray stored = readAll(store.filePath());
    struct Close {
        const char* name;
        std::function<void(frmTime&)> close;
    } closes[] = {
        {"Cancel", [](frmTime& d) { QTest::mouseClick(d.cmdCancel(), Qt::LeftButton); }},
        {"Escape", [](frmTime& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](frmTime& d) { d.close(); }},
    };
    mTime time(sim.clock(), store);
    sim.simClock().wallAtZero = QDateTime(QDate(2026, 12, 14), QTime(16, 30));
    for (const auto& c : closes) {
        auto dlg = open();
        EXPECT_TRUE(time.IsServiceTime()) << c.name;
        type(dlg->txtBeginTime(2), "16:00"); // a new Off Time governs at once
        EXPECT_FALSE(time.IsServiceTime()) << c.name;
        c.close(*dlg);
        EXPECT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_FALSE(store.isLoaded()) << c.name;
        EXPECT_EQ(readAll(store.filePath()), stored) << c.name;
        EXPECT_EQ(store.hours().txtBeginTime(2), "17:00") << c.name;
        store.close();
    }
}

TEST_F(frmTimeTest, BoxesRefuseDoubleQuotes)
{
    auto dlg = open();
    type(dlg->txtBeginTime(1), "07\":30");
    EXPECT_EQ(dlg->txtBeginTime(1)->text(), "07:30");
    EXPECT_EQ(store.hours().txtBeginTime(1), "07:30");
}

TEST_F(frmTimeTest, BrowseStoresTheChosenPathCancelClearsItAQuoteIsRefused)
{
    auto dlg = open();
    const QString chosen = wave("chime.wav");
    sim.simChooser().answers = {chosen, QStringLiteral("/odd\"name.wav"), QString()};

    QTest::mouseClick(dlg->cmdSound(2), Qt::LeftButton);
    ASSERT_EQ(sim.simChooser().requests.size(), 1);
    EXPECT_EQ(sim.simChooser().requests[0].filters,
              (QStringList{QStringLiteral("All files (*)"), QStringLiteral("Wave files (*.wav)")}));
    EXPECT_EQ(sim.simChooser().requests[0].selected, 0);
    EXPECT_EQ(store.hours().playFile(2), QFile::encodeName(chosen));
    EXPECT_EQ(dlg->cmdPlay(2)->toolTip(), chosen);
    QTest::mouseClick(dlg->cmdPlay(2), Qt::LeftButton);
    EXPECT_EQ(sim.simAudio().played, QStringList{chosen});

    QTest::mouseClick(dlg->cmdSound(2), Qt::LeftButton); // a path the file cannot hold
    EXPECT_EQ(store.hours().playFile(2), QFile::encodeName(chosen));

    QTest::mouseClick(dlg->cmdSound(2), Qt::LeftButton); // cancelled
    EXPECT_EQ(store.hours().playFile(2), "");
    EXPECT_EQ(dlg->cmdPlay(2)->toolTip(), "");
    QTest::mouseClick(dlg->cmdPlay(2), Qt::LeftButton);
    EXPECT_EQ(sim.simAudio().played.size(), 1);
}

TEST_F(frmTimeTest, PlayOnAMissingFilePlaysNothing)
{
    auto dlg = open();
    for (int slot = 0; slot < 4; ++slot) // the fixture's files do not exist here
        QTest::mouseClick(dlg->cmdPlay(slot), Qt::LeftButton);
    EXPECT_TRUE(sim.simAudio().played.isEmpty());
}

TEST_F(frmTimeTest, EnterInABoxNeitherPlaysNorCloses)
{
    ASSERT_TRUE(store.hours().setPlayFile(0, QFile::encodeName(wave("a.wav"))));
    auto dlg = open();
    QTest::keyClick(dlg->txtBeginTime(0), Qt::Key_Return);
    EXPECT_TRUE(sim.simAudio().played.isEmpty());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(frmTimeTest, FailedApplyKeepsWhatWasTyped)
{
    const QByteArray stored = readAll(store.filePath());
    auto dlg = open();
    type(dlg->txtBeginTime(1), "07:30");
    Files::failWritesAfterBytesForTesting(10);
    QTest::mouseClick(dlg->cmdApply(), Qt::LeftButton);
    Files::failWritesAfterBytesForTesting(-1);
    EXPECT_EQ(readAll(store.filePath()), stored);
    EXPECT_EQ(dlg->txtBeginTime(1)->text(), "07:30");
    EXPECT_EQ(store.hours().txtBeginTime(1), "07:30");
}

} // namespace
