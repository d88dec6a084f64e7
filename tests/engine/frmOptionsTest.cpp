#include "Console.h"
#include "SimPlatform.h"
#include "frmOptions.h"
#include "../platform/TestApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The port dialog on the simulated port. COM n is /dev/ttyS<n-1>; `missing` names the
// ports that cannot be opened.
class PortDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        console = std::make_unique<Console>(sim, dir.path());
    }
    void openOn(int comNumber)
    {
        console->link.ComPortIndex = comNumber - 1;
        ASSERT_TRUE(console->serial.OpenComPort());
    }
    std::unique_ptr<frmOptions> dialog()
    {
        auto d = std::make_unique<frmOptions>(console->serial, console->link, sim.messageBoxes(),
                                              [this] { ++statusCalls; });
        d->show();
        return d;
    }
    // The operator picks an item of a list.
    static void choose(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    void missing(bool yes) { sim.simSerial().openable = !yes; }
    // The button's caption must say what it will do.
    void expectCaptionMatchesPort(frmOptions& d)
    {
        EXPECT_EQ(d.cmdCoDisConnect()->text(), console->link.PortIsOpen ? "Disconnect" : "Connect");
        EXPECT_EQ(console->link.PortIsOpen, sim.simSerial().isOpen());
    }

    QTemporaryDir dir;
    SimPlatform sim;
    std::unique_ptr<Console> console;
    int statusCalls = 0;
};

} // namespace

TEST_F(PortDialog, OpensShowingThePortInForce)
{
    openOn(2);
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), "Options");
    ASSERT_EQ(d->cboPortNum()->count(), 20);
    EXPECT_EQ(d->cboPortNum()->itemText(0), "COM 1");
    EXPECT_EQ(d->cboPortNum()->itemText(19), "COM 20");
    QStringList speeds;
    for (int i = 0; i < d->cboSpeed()->count(); ++i)
        speeds << d->cboSpeed()->itemText(i);
    EXPECT_EQ(speeds, (QStringList{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"}));
    EXPECT_EQ(d->cboPortNum()->currentText(), "COM 2");
    EXPECT_EQ(d->cboSpeed()->currentText(), "600");
    EXPECT_EQ(d->cmdCoDisConnect()->text(), "Disconnect");
    EXPECT_FALSE(d->cmdCommApply()->isEnabled());
    EXPECT_EQ(d->OldPortIndex, 1);
    EXPECT_EQ(d->OldSpeedIndex, 1);
}

TEST_F(PortDialog, ChoiceThenCancelRestoresTheIndexesAndLeavesThePort)
{
    openOn(2);
    auto d = dialog();
    choose(d->cboPortNum(), 4);
    choose(d->cboSpeed(), 5);
    EXPECT_EQ(console->link.ComPortIndex, 4) << "a choice counts at once";
    EXPECT_TRUE(d->cmdCommApply()->isEnabled());
    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(console->link.ComPortIndex, 1);
    EXPECT_EQ(console->link.SpeedIndex, 1);
    EXPECT_EQ(sim.simSerial().devicePath, "/dev/ttyS1");
    EXPECT_TRUE(sim.simSerial().isOpen());
    EXPECT_EQ(statusCalls, 0);
}

TEST_F(PortDialog, ApplyReopensWithTheChoice)
{
    openOn(2);
    auto d = dialog();
    choose(d->cboPortNum(), 4);
    choose(d->cboSpeed(), 5);
    QTest::mouseClick(d->cmdCommApply(), Qt::LeftButton);
    EXPECT_EQ(sim.simSerial().devicePath, "/dev/ttyS4");
    EXPECT_EQ(sim.simSerial().baud, 9600);
    EXPECT_TRUE(sim.simSerial().isOpen());
    EXPECT_FALSE(d->cmdCommApply()->isEnabled());
    EXPECT_EQ(statusCalls, 1);
    EXPECT_EQ(d->OldPortIndex, 4);
    // Closing keeps what was applied.
    d->close();
    EXPECT_EQ(console->link.ComPortIndex, 4);
    EXPECT_EQ(console->link.SpeedIndex, 5);
}

TEST_F(PortDialog, FailedApplyRestoresTheListsAndTheConnectButtonTellsTheTruth)
{
    openOn(2);
    auto d = dialog();
    choose(d->cboPortNum(), 6);
    missing(true);
    QTest::mouseClick(d->cmdCommApply(), Qt::LeftButton);
    EXPECT_EQ(sim.simBoxes().shown, QStringList{"ostrel|Can't open COM: 7"});
    EXPECT_EQ(sim.simBoxes().kinds, QList<MessageBoxes::Kind>{MessageBoxes::Kind::DeviceFailure}) << "also said on stderr";
    EXPECT_EQ(d->cboPortNum()->currentText(), "COM 2");
    EXPECT_EQ(d->cboSpeed()->currentText(), "600");
    EXPECT_EQ(console->link.ComPortIndex, 1);
    EXPECT_FALSE(sim.simSerial().isOpen());
    EXPECT_TRUE(d->cmdCommApply()->isEnabled());
    EXPECT_EQ(statusCalls, 1);
    expectCaptionMatchesPort(*d);

    // Connect opens the port with the restored settings.
    missing(false);
    QTest::mouseClick(d->cmdCoDisConnect(), Qt::LeftButton);
    EXPECT_TRUE(sim.simSerial().isOpen());
    EXPECT_EQ(sim.simSerial().devicePath, "/dev/ttyS1");
    expectCaptionMatchesPort(*d);
    EXPECT_EQ(statusCalls, 2);
}

TEST_F(PortDialog, ConnectTriesTheUnappliedChoiceAndKeepsIt)
{
    auto d = dialog();
    EXPECT_EQ(d->cmdCoDisConnect()->text(), "Connect");
    choose(d->cboPortNum(), 6);
    missing(true);
    QTest::mouseClick(d->cmdCoDisConnect(), Qt::LeftButton);
    EXPECT_EQ(sim.simBoxes().shown, QStringList{"Vizu vero ra|Can't open COM: 7"});
    EXPECT_EQ(sim.simBoxes().kinds, QList<MessageBoxes::Kind>{MessageBoxes::Kind::DeviceFailure}) << "also said on stderr";
    EXPECT_EQ(sim.simSerial().devicePath, "/dev/ttyS6");
    EXPECT_EQ(console->link.ComPortIndex, 6) << "not restored";
    expectCaptionMatchesPort(*d);

    missing(false);
    QTest::mouseClick(d->cmdCoDisConnect(), Qt::LeftButton);
    EXPECT_TRUE(sim.simSerial().isOpen());
    expectCaptionMatchesPort(*d);
    // Cancel: the port stays open on COM 7, the index goes back to the applied one.
    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(sim.simSerial().isOpen());
    EXPECT_EQ(sim.simSerial().devicePath, "/dev/ttyS6");
    EXPECT_EQ(console->link.ComPortIndex, 1);
}

TEST_F(PortDialog, DisconnectAndConnectFollowThePort)
{
    openOn(3);
    auto d = dialog();
    QTest::mouseClick(d->cmdCoDisConnect(), Qt::LeftButton);
    EXPECT_FALSE(sim.simSerial().isOpen());
    expectCaptionMatchesPort(*d);
    QTest::mouseClick(d->cmdCoDisConnect(), Qt::LeftButton);
    EXPECT_TRUE(sim.simSerial().isOpen());
    expectCaptionMatchesPort(*d);
    EXPECT_EQ(statusCalls, 2);
}

TEST_F(PortDialog, OKWithoutAChangeReopensThePort)
{
    openOn(2);
    auto d = dialog();
    sim.simSerial().devicePath = "elsewhere";
    QTest::mouseClick(d->OKButton(), Qt::LeftButton);
    EXPECT_EQ(sim.simSerial().devicePath, "/dev/ttyS1");
    EXPECT_TRUE(sim.simSerial().isOpen());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(statusCalls, 1);
}

TEST_F(PortDialog, IndexesOutsideTheListsShowNoSelection)
{
    console->link.ComPortIndex = 25;
    console->link.SpeedIndex = 9;
    auto d = dialog();
    EXPECT_EQ(d->cboPortNum()->currentIndex(), -1);
    EXPECT_EQ(d->cboSpeed()->currentIndex(), -1);
    EXPECT_FALSE(d->cmdCommApply()->isEnabled());
    missing(true);
    d->cmdCommApply_Click();
    EXPECT_EQ(sim.simBoxes().shown, QStringList{"ostrel|Can't open COM: 26"});
    EXPECT_EQ(d->cboPortNum()->currentIndex(), -1);
    EXPECT_EQ(d->cboSpeed()->currentIndex(), -1);
    EXPECT_EQ(console->link.ComPortIndex, 25);
}
