#include "StartNumber.h"
#include "../platform/TestApplication.h"
#include "SimPlatform.h"
#include "frmReset.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RecordingTarget : StartNumberTarget {
    void setStartNumber(int number) override { numbers.push_back(number); }
    std::vector<int> numbers;
};

class StartNumberDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        dialog = frmReset::open(sim, target);
    }
    void TearDown() override { delete dialog.data(); }
    // Whether the dialog has closed (it deletes itself once events run).
    bool closed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

    SimPlatform sim;
    RecordingTarget target;
    QPointer<frmReset> dialog;
};

} // namespace

TEST(ParseStartNumber, Readings)
{
    struct Case { const char* text; std::optional<int> number; };
    const Case cases[] = {
        {"500", 500}, {"1", 1}, {"999", 999}, {" 42 ", 42},
        {"2.5", 2}, {"3.5", 4}, {"1.4", 1}, {"998.6", 999}, // halves go to the even neighbour
        {"", std::nullopt}, {"   ", std::nullopt}, {"0", std::nullopt}, {"0.4", std::nullopt},
        {"1000", std::nullopt}, {"999.5", std::nullopt}, {"-5", std::nullopt},
        {"abc", std::nullopt}, {"12a", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        // Plain decimal notation only: an exponent or a hex prefix is not a number here.
        {"5e2", std::nullopt}, {"5E2", std::nullopt}, {"1e1", std::nullopt}, {"0x10", std::nullopt},
        {"1,5", std::nullopt}, {"+7", 7}, {".6", 1}, {"12.", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStartNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST_F(StartNumberDialog, ConfirmsThePresetOneAfterFifteenSeconds)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("RESET"));
    EXPECT_EQ(dialog->txtInput->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog->cmdOK->text(), QStringLiteral("&OK"));
    sim.advance(1000);
    EXPECT_EQ(dialog->cmdOK->text(), QStringLiteral("&OK = 14"));
    sim.advance(5000);
    EXPECT_EQ(dialog->cmdOK->text(), QStringLiteral("&OK = 09"));
    sim.advance(8999);
    EXPECT_TRUE(target.numbers.empty());
    EXPECT_FALSE(closed());
    sim.advance(1);
    EXPECT_EQ(target.numbers, std::vector<int>{1});
    EXPECT_TRUE(closed());
    sim.advance(30000);
    EXPECT_EQ(target.numbers.size(), 1u);
}

TEST_F(StartNumberDialog, TypedTextAtTheEndOfTheCountdown)
{
    struct Case { const char* text; std::vector<int> set; };
    const std::vector<Case> cases = {
        {"500", {500}}, {"", {}}, {"0", {}}, {"1000", {}}, {"abc", {}}, {"2.5", {2}},
        {"999", {999}}, {"998.6", {999}}, {"999.5", {}}, // the top of the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        target.numbers.clear();
        dialog = frmReset::open(sim, target);
        sim.advance(3000);
        dialog->txtInput->setText(QString::fromLatin1(c.text)); // typing does not stop the count
        sim.advance(12000);
        EXPECT_EQ(target.numbers, c.set);
        EXPECT_TRUE(closed()); // closed at 0 whatever the box held
    }
}

TEST_F(StartNumberDialog, OkAcceptsOnlyANumberInRange)
{
    dialog->txtInput->setText(QString());
    dialog->cmdOK->click();
    EXPECT_TRUE(target.numbers.empty());
    EXPECT_FALSE(closed());
    dialog->txtInput->setText(QStringLiteral("abc"));
    dialog->cmdOK->click();
    EXPECT_FALSE(closed());
    dialog->txtInput->setText(QStringLiteral("500"));
    sim.advance(2000);
    dialog->cmdOK->click();
    EXPECT_EQ(target.numbers, std::vector<int>{500});
    EXPECT_TRUE(closed());
    sim.advance(20000); // a closed dialog never confirms again
    EXPECT_EQ(target.numbers.size(), 1u);
}

TEST_F(StartNumberDialog, ExitAndTheCloseBoxSetNothing)
{
    dialog->txtInput->setText(QStringLiteral("300"));
    dialog->cmdExit->click();
    EXPECT_TRUE(closed());
    dialog = frmReset::open(sim, target);
    dialog->txtInput->setText(QStringLiteral("300"));
    dialog->close();
    EXPECT_TRUE(closed());
    sim.advance(20000);
    EXPECT_TRUE(target.numbers.empty());
}

TEST_F(StartNumberDialog, AnotherResetWhileOpenStartsTheDialogAgain)
{
    sim.advance(4000);
    dialog->txtInput->setText(QStringLiteral("77"));
    QPointer<frmReset> again = frmReset::open(sim, target);
    // The first one is gone without confirming its text.
    EXPECT_TRUE(closed());
    dialog = again;
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->txtInput->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog->ResetCountdown, 15);
    EXPECT_EQ(dialog->cmdOK->text(), QStringLiteral("&OK"));
    // A full 15 seconds from the second reset: not at 11 s, when the first would have ended.
    sim.advance(11000);
    EXPECT_TRUE(target.numbers.empty());
    EXPECT_FALSE(closed());
    sim.advance(4000);
    EXPECT_EQ(target.numbers, std::vector<int>{1});
    EXPECT_TRUE(closed());
}
