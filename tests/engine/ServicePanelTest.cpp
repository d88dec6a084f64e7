#include "CallAnnouncer.h"
#include "Console.h"
#include "ServicePanel.h"
#include "SimBus.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records what the panel asks of the voice announcements.
class RecordingAnnouncer : public CallAnnouncer {
public:
    bool languageEnabled(int language) const override { return enabled.contains(language); }
    bool version2() const override { return false; }
    qint16 NextCount() const override { return 0; }
    void setNextCount(qint16) override {}
    bool PlayFormatNewNotify(const QByteArray& text, quint8 language) override
    {
        calls << QString("notify|%1|%2").arg(QString::fromLatin1(text)).arg(language);
        return true;
    }
    bool PlayCallNewModify(const QByteArray& text, quint8 language) override
    {
        calls << QString("call|%1|%2").arg(QString::fromLatin1(text)).arg(language);
        return true;
    }
    QList<int> enabled;
    QStringList calls;
};

class ServicePanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_engine_panel";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        panel.announcer = &announcer;
        // The ticket issue as the bus request does it: the key digit and the last three
        // digits of the running number, stored as waiting; the keypad is the current KeyAddr.
        panel.IssueTicket = [this](int key) {
            DayLists& lists = console.day.lists;
            const QByteArray number =
                QByteArray::number(key) + QByteArray::number(lists.NextNumber).rightJustified(3, '0').right(3);
            lists.AddTicketToKey(key, number);
            ++lists.NextNumber;
            issued << qMakePair(number, console.link.KeyAddr);
        };
        console.serial.OpenComPort();
    }

    QByteArray waitingIn(int key) const
    {
        QByteArray out;
        const NumList* list = console.day.lists.keyList(key);
        for (int slot = 1; slot <= NumList::Slots; ++slot) {
            if (list->status(slot) == NumList::Waiting)
                out += list->num(slot) + ' ';
        }
        return out.trimmed();
    }

    SimPlatform sim;
    QTemporaryDir data;
    Console console{sim, data.path()};
    SimBus bus{sim};
    ServicePanel panel{console};
    RecordingAnnouncer announcer;
    QList<QPair<QByteArray, int>> issued;
};

} // namespace

TEST_F(ServicePanelTest, TheContactLabelTogglesTheEightControlsAndShowsNoSecret)
{
    sim.simSettings().values["Password/Now"] = "secret";
    panel.show();
    EXPECT_EQ(panel.Label2->text(), ".");
    const QStringList captions = {"Test", "ASK CPU", "New So IN", "Emergy", "Text1", "Text3", "1", "1"};
    for (int i = 0; i < 8; ++i) {
        QWidget* w = panel.panelControls()[i];
        EXPECT_TRUE(w->isHidden()) << i;
        const auto* b = qobject_cast<QPushButton*>(w);
        EXPECT_EQ(b ? b->text() : qobject_cast<QLineEdit*>(w)->text(), captions[i]);
    }
    QTest::mouseClick(panel.Label2, Qt::LeftButton);
    EXPECT_TRUE(sim.simBoxes().shown.isEmpty()) << "the \".\" label takes no clicks";

    QTest::mouseClick(panel.Label1, Qt::LeftButton);
    for (QWidget* w : panel.panelControls())
        EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(sim.simBoxes().shown, QStringList{"Password|"});
    QTest::mouseClick(panel.Label1, Qt::LeftButton);
    for (QWidget* w : panel.panelControls())
        EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(sim.simBoxes().shown, (QStringList{"Password|", "Password|"}));
}

TEST_F(ServicePanelTest, AskCpuPollsTheTypedAddressAndLeavesKeyAddrAt12)
{
    bus.answer(5, "XX"); // needs no handler, so the poll stays the last frame sent
    panel.Text5->setText("5");
    panel.cmdAskCPU_Click();
    ASSERT_FALSE(bus.sent.isEmpty());
    EXPECT_EQ(bus.sent.last().frame, QByteArray("\x02" "05EE000001234" "57" "\x03"));
    EXPECT_EQ(console.link.PollAddr, 5);
    EXPECT_EQ(console.link.KeyAddr, 12) << "whatever answered";
    EXPECT_EQ(panel.Text1->text(), ServicePanel::monitorText("\x02" "05EE000001234" "57" "\x03"));
    EXPECT_EQ(panel.Text1->text().front(), QChar(0x2402));
    EXPECT_FALSE(panel.Text3->text().isEmpty()) << "the answer shows in the receive monitor";

    // A text that is no address from 0 to 255 polls the last one again.
    for (const char* bad : {"abc", "256", "-1", ""}) {
        panel.Text5->setText(bad);
        panel.cmdAskCPU_Click();
        EXPECT_EQ(console.link.PollAddr, 5) << bad;
        EXPECT_EQ(FrameHexByte(bus.sent.last().frame, 1), 5) << bad;
    }
}

TEST_F(ServicePanelTest, EmergySendsExactlyNineCharacters)
{
    const qsizetype before = sim.simSerial().written.size();
    panel.cmdPrint1_Click();
    EXPECT_EQ(sim.simSerial().written.mid(before), QByteArray("\x02" "5A01\x1a" "234\x03"));
    EXPECT_EQ(sim.nowMs(), 0) << "no wait for an answer";
}

TEST_F(ServicePanelTest, TestPrinterIssuesOneTicketForEachKeypad)
{
    console.day.lists.NextNumber = 5;
    panel.Text7->setText("2");
    panel.cmdSelectCom_Click();
    EXPECT_EQ(issued, (QList<QPair<QByteArray, int>>{{"2005", 255}, {"2006", 170}}));
    EXPECT_EQ(waitingIn(2), "2005 2006");
    EXPECT_EQ(console.day.lists.NextNumber, 7);

    for (const char* bad : {"7", "0", "abc", "", "2x"}) {
        panel.Text7->setText(bad);
        panel.cmdSelectCom_Click();
        panel.Command2_Click();
    }
    EXPECT_EQ(issued.size(), 2) << "a key other than 1 to 6 issues nothing";

    console.link.KeyAddr = 255;
    panel.Text7->setText("6");
    panel.Command2_Click();
    EXPECT_EQ(issued.last(), qMakePair(QByteArray("6007"), 255));
}

TEST_F(ServicePanelTest, TestAnnouncesTheTypedTicketAndQueuesItInTheMappedKey)
{
    console.stores.groups().setTxtKeyMap(0, "2");
    announcer.enabled = {0};
    panel.Text5->setText("1003");
    panel.Command1_Click();
    EXPECT_EQ(announcer.calls, (QStringList{"notify| 31003|0", "call| 31003     |0"}));
    EXPECT_EQ(console.link.KeyAddr, 3);
    EXPECT_EQ(waitingIn(2), "1003");

    // All three languages in the order of their boxes: Vietnamese, English, Chinese.
    announcer.calls.clear();
    announcer.enabled = {0, 1, 2};
    panel.Text5->setText("12");
    panel.Command1_Click();
    EXPECT_EQ(announcer.calls,
              (QStringList{"notify|120012|0", "call|120012     |0", "notify|120012|2", "call|120012     |2",
                           "notify|120012|1", "call|120012     |1"}));
    EXPECT_EQ(waitingIn(2), "1003 0012");

    // With "Sort" ticked the key list is sorted after the append.
    console.stores.groups().setChkSort(true);
    console.stores.groups().setOptLenNum(1, true);
    panel.Text5->setText("1001");
    panel.Command1_Click();
    EXPECT_EQ(waitingIn(2), "0012 1001 1003");
}

TEST_F(ServicePanelTest, TestWithABadKeyMapOrNumber)
{
    announcer.enabled = {0};
    console.stores.groups().setTxtKeyMap(0, "9");
    panel.Text5->setText("1003");
    panel.Command1_Click();
    EXPECT_EQ(announcer.calls.size(), 2) << "the announcement still plays";
    for (int key = 1; key <= 6; ++key)
        EXPECT_EQ(waitingIn(key), "") << key;

    announcer.calls.clear();
    console.stores.groups().setTxtKeyMap(0, "2");
    for (const char* bad : {"", "abc", "10a", " 12"}) {
        panel.Text5->setText(bad);
        panel.Command1_Click();
    }
    EXPECT_TRUE(announcer.calls.isEmpty());
    EXPECT_EQ(waitingIn(2), "");
}

TEST_F(ServicePanelTest, ThePictureOpensTheAboutBox)
{
    int shown = 0;
    panel.showAbout = [&] { ++shown; };
    panel.show();
    QTest::mouseClick(panel.Image1, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
}
