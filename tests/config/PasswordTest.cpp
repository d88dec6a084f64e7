#include "SettingsPassword.h"
#include "SimPlatform.h"
#include "frmPassWord.h"
#include "../platform/TestApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Password : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    QString stored(const char* key) { return sim.simSettings().values.value(QStringLiteral("Password/") + key); }
    void storePlain(const QString& text) { sim.simSettings().values[QStringLiteral("Password/Now")] = text; }
    // Nothing of a password anywhere in the settings, in any form.
    bool holdsText(const QString& text)
    {
        for (const QString& v : sim.simSettings().values)
            if (v.contains(text))
                return true;
        return false;
    }

    SimPlatform sim;
    SettingsPassword password{sim.settings()};
};

} // namespace

TEST_F(Password, NothingStoredMeansTheEmptyPassword)
{
    EXPECT_TRUE(password.matches(QString()));
    EXPECT_FALSE(password.matches(QStringLiteral("x")));
    EXPECT_FALSE(password.matches(QStringLiteral(" ")));
}

TEST_F(Password, StoredAsSaltedHashAndComparedExactly)
{
    password.change(QStringLiteral("Mật khẩu1"));
    EXPECT_FALSE(holdsText(QStringLiteral("Mật khẩu1")));
    EXPECT_EQ(stored("Hash").size(), 64);
    EXPECT_EQ(stored("Salt").size(), 32);
    EXPECT_GE(stored("Iterations").toInt(), 100000);
    EXPECT_TRUE(stored("Now").isEmpty());

    struct Case { const char* entry; bool ok; };
    const Case cases[] = {
        {"Mật khẩu1", true}, {"mật khẩu1", false}, {"MẬT KHẨU1", false}, {"Mật khẩu", false},
        {"Mật khẩu1 ", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(password.matches(QString::fromUtf8(c.entry)), c.ok) << c.entry;

    // A fresh salt each time: the same password never stores the same hash twice.
    const QString first = stored("Hash");
    password.change(QStringLiteral("Mật khẩu1"));
    EXPECT_NE(stored("Hash"), first);
    EXPECT_TRUE(password.matches(QStringLiteral("Mật khẩu1")));
}

TEST_F(Password, PlainValueFromAnOlderFileIsAcceptedOnceThenHashed)
{
    storePlain(QStringLiteral("Secret"));
    EXPECT_FALSE(password.matches(QStringLiteral("secret"))) << "case matters";
    EXPECT_FALSE(password.matches(QString()));
    EXPECT_FALSE(holdsText(QStringLiteral("Hash"))) << "a wrong entry changes nothing";
    EXPECT_TRUE(stored("Hash").isEmpty());

    EXPECT_TRUE(password.matches(QStringLiteral("Secret")));
    EXPECT_FALSE(holdsText(QStringLiteral("Secret"))) << "the file holds no plain password";
    EXPECT_EQ(stored("Hash").size(), 64);
    EXPECT_TRUE(password.matches(QStringLiteral("Secret")));
    EXPECT_FALSE(password.matches(QString()));

    // A plain value written beside the hash later (an older program) is dropped at the
    // next match, and the hash still rules.
    storePlain(QStringLiteral("Other"));
    EXPECT_FALSE(password.matches(QStringLiteral("Other")));
    EXPECT_TRUE(password.matches(QStringLiteral("Secret")));
    EXPECT_TRUE(stored("Now").isEmpty());
}

TEST_F(Password, PlainValueIsHashedAtStartWithoutAnEntry)
{
    storePlain(QStringLiteral("Secret"));
    password.upgradePlain();
    EXPECT_FALSE(holdsText(QStringLiteral("Secret")));
    EXPECT_TRUE(password.matches(QStringLiteral("Secret")));
    // A hash already there is never replaced by a plain value beside it; that value goes.
    const QString hash = stored("Hash");
    storePlain(QStringLiteral("Other"));
    password.upgradePlain();
    EXPECT_EQ(stored("Hash"), hash);
    EXPECT_FALSE(holdsText(QStringLiteral("Other")));
    EXPECT_TRUE(password.matches(QStringLiteral("Secret")));
}

TEST_F(Password, DamagedStoredHashMatchesNothingUntilTheKeysAreDeleted)
{
    password.change(QStringLiteral("pw"));
    const QMap<QString, QString> good = sim.simSettings().values;
    // Well-formed hashes one byte away from the right one, at either end: every byte counts.
    const QString hash = good.value("Password/Hash");
    const auto otherDigit = [](QChar c) { return c == u'0' ? QStringLiteral("1") : QStringLiteral("0"); };
    struct Case { const char* key; QString value; };
    const Case cases[] = {
        {"Hash", QString(hash).replace(0, 1, otherDigit(hash.front()))},
        {"Hash", QString(hash).replace(hash.size() - 1, 1, otherDigit(hash.back()))},
        {"Hash", QStringLiteral("zz")},
        {"Hash", good.value("Password/Hash").left(62)},
        {"Hash", good.value("Password/Hash") + "00"},
        {"Hash", good.value("Password/Hash").replace(0, 1, QStringLiteral("g"))},
        {"Hash", QString(1 << 20, QLatin1Char('a'))},
        {"Hash", QString(64, QChar(0x00e9))},
        {"Salt", QStringLiteral("00")},
        {"Salt", QString()},
        {"Iterations", QStringLiteral("lots")},
        {"Iterations", QStringLiteral("0")},
        {"Iterations", QStringLiteral("-5")},
        {"Iterations", QStringLiteral("2000000000")},
    };
    for (const Case& c : cases) {
        sim.simSettings().values = good;
        sim.simSettings().values[QStringLiteral("Password/") + c.key] = c.value;
        for (const QString& entry : {QStringLiteral("pw"), QString(), QStringLiteral("zz"), c.value})
            EXPECT_FALSE(password.matches(entry)) << c.key << " " << c.value.left(20).toStdString();
    }
    // The documented reset: delete the keys of the section; the password is then empty.
    sim.simSettings().values.clear();
    EXPECT_TRUE(password.matches(QString()));
}

TEST_F(Password, EmptyNewPasswordStoresNothing)
{
    password.change(QStringLiteral("pw"));
    password.change(QString());
    EXPECT_TRUE(stored("Hash").isEmpty());
    EXPECT_TRUE(password.matches(QString()));
    EXPECT_FALSE(password.matches(QStringLiteral("pw")));
}

// The prompt and the change dialog, on the simulated message boxes.
class PasswordDialogs : public Password {
protected:
    QStringList boxes() { return sim.simBoxes().shown; }
    void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }
};

TEST_F(PasswordDialogs, PromptAcceptsTheRightPasswordByEnterOrByClick)
{
    password.change(QStringLiteral("Open"));
    for (const bool byEnter : {true, false}) {
        password.PasswordOK = true;
        frmPassWord prompt(password, sim.messageBoxes());
        EXPECT_EQ(prompt.windowTitle(), "Enter your password");
        EXPECT_FALSE(password.PasswordOK) << "opening the prompt clears the flag";
        prompt.show();
        type(prompt.txtPassword(), QStringLiteral("Open"));
        if (byEnter)
            QTest::keyClick(prompt.txtPassword(), Qt::Key_Return);
        else
            QTest::mouseClick(prompt.cmdOK(), Qt::LeftButton);
        EXPECT_TRUE(password.PasswordOK) << byEnter;
        EXPECT_FALSE(prompt.isVisible());
        EXPECT_EQ(prompt.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PasswordDialogs, WrongEntryShowsTheMessageEmptiesTheBoxAndStaysOpen)
{
    password.change(QStringLiteral("Open"));
    frmPassWord prompt(password, sim.messageBoxes());
    prompt.show();
    prompt.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
    for (const QString& wrong : {QStringLiteral("open"), QString(), QStringLiteral("Open ")}) {
        sim.simBoxes().shown.clear();
        type(prompt.txtPassword(), wrong);
        // A click on OK takes the focus to the button; the rule gives it back to the box.
        QTest::mouseClick(prompt.cmdOK(), Qt::LeftButton);
        EXPECT_EQ(boxes(), QStringList{"ostrel|Incorrect Password"}) << wrong.toStdString();
        EXPECT_FALSE(password.PasswordOK);
        EXPECT_TRUE(prompt.isVisible());
        EXPECT_TRUE(prompt.txtPassword()->text().isEmpty());
        EXPECT_TRUE(prompt.txtPassword()->hasFocus());
    }
    // The close box: the flag stays false.
    prompt.close();
    EXPECT_FALSE(password.PasswordOK);
}

TEST_F(PasswordDialogs, PromptWithNothingStoredTakesTheEmptyEntryOnly)
{
    frmPassWord prompt(password, sim.messageBoxes());
    prompt.show();
    type(prompt.txtPassword(), QStringLiteral("a"));
    QTest::mouseClick(prompt.cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(password.PasswordOK);
    QTest::mouseClick(prompt.cmdOK(), Qt::LeftButton);
    EXPECT_TRUE(password.PasswordOK);
}

TEST_F(PasswordDialogs, TenThousandCharactersDoNotHang)
{
    password.change(QStringLiteral("Open"));
    frmPassWord prompt(password, sim.messageBoxes());
    prompt.show();
    prompt.txtPassword()->setText(QString(9999, QLatin1Char('x')));
    type(prompt.txtPassword(), QStringLiteral("x"));
    EXPECT_EQ(prompt.txtPassword()->text().size(), 10000);
    QTest::keyClick(prompt.txtPassword(), Qt::Key_Return);
    EXPECT_FALSE(password.PasswordOK);
    EXPECT_EQ(boxes(), QStringList{"ostrel|Incorrect Password"});
}

TEST_F(PasswordDialogs, ChangeTableTestsTheConfirmationFirst)
{
    struct Case {
        const char* stored;
        const char* oldText;
        const char* newText;
        const char* confirm;
        const char* message;
        const char* passesAfter; // the one entry the prompt takes afterwards
    };
    const Case cases[] = {
        {"pw", "wrong", "a", "b", "ostrel|New password in confirm incorrect", "pw"},
        {"pw", "pw", "a", "b", "ostrel|New password in confirm incorrect", "pw"},
        {"pw", "wrong", "a", "a", "ostrel|New password in invalid", "pw"},
        {"pw", "PW", "a", "a", "ostrel|New password in invalid", "pw"},
        {"pw", "pw", "new", "new", "ostrel|New Password OK", "new"},
        {"pw", "pw", "", "", "ostrel|New Password OK", ""},
        {"", "", "first", "first", "ostrel|New Password OK", "first"},
    };
    for (const Case& c : cases) {
        sim.simSettings().values.clear();
        sim.simBoxes().shown.clear();
        password.change(QString::fromUtf8(c.stored));
        frmCHPW change(password, sim.messageBoxes());
        EXPECT_EQ(change.windowTitle(), "Change password");
        change.show();
        type(change.txtOld(), QString::fromUtf8(c.oldText));
        type(change.txtNew(), QString::fromUtf8(c.newText));
        type(change.txtConfirm(), QString::fromUtf8(c.confirm));
        QTest::mouseClick(change.cmdOK(), Qt::LeftButton);
        EXPECT_EQ(boxes(), QStringList{c.message}) << c.oldText << " " << c.newText << " " << c.confirm;
        EXPECT_FALSE(change.isVisible()) << "the dialog closes in every case";
        for (const char* entry : {c.stored, c.newText, c.passesAfter})
            EXPECT_EQ(password.matches(QString::fromUtf8(entry)), QByteArray(entry) == c.passesAfter)
                << c.message << " entry '" << entry << "'";
    }
}

TEST_F(PasswordDialogs, ChangeDialogEnterMovesThroughTheBoxesThenRunsOK)
{
    frmCHPW change(password, sim.messageBoxes());
    change.show();
    change.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&change));
    EXPECT_TRUE(change.txtOld()->hasFocus());
    QTest::keyClick(change.txtOld(), Qt::Key_Return);
    EXPECT_TRUE(change.txtNew()->hasFocus());
    QTest::keyClicks(change.txtNew(), QStringLiteral("n"));
    QTest::keyClick(change.txtNew(), Qt::Key_Return);
    EXPECT_TRUE(change.txtConfirm()->hasFocus());
    EXPECT_TRUE(boxes().isEmpty()) << "Enter before the last box runs nothing";
    QTest::keyClicks(change.txtConfirm(), QStringLiteral("n"));
    QTest::keyClick(change.txtConfirm(), Qt::Key_Return);
    EXPECT_EQ(boxes(), QStringList{"ostrel|New Password OK"});
    EXPECT_TRUE(password.matches(QStringLiteral("n")));

    // Cancel stores nothing.
    frmCHPW again(password, sim.messageBoxes());
    again.show();
    type(again.txtOld(), QStringLiteral("n"));
    type(again.txtNew(), QStringLiteral("m"));
    type(again.txtConfirm(), QStringLiteral("m"));
    QTest::mouseClick(again.cmdCancel(), Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(password.matches(QStringLiteral("n")));
}

TEST_F(PasswordDialogs, ChangeFromThePromptCountsAtItsNextOKAndLeavesTheFlag)
{
    password.change(QStringLiteral("old"));
    frmPassWord prompt(password, sim.messageBoxes());
    prompt.show();
    // The change dialog runs modally inside the click; fill it in once it is up.
    QTimer::singleShot(0, [&] {
        auto* change = qobject_cast<frmCHPW*>(QApplication::activeModalWidget());
        ASSERT_NE(change, nullptr);
        change->txtOld()->setText(QStringLiteral("old"));
        change->txtNew()->setText(QStringLiteral("new"));
        change->txtConfirm()->setText(QStringLiteral("new"));
        change->cmdOK_Click();
    });
    QTest::mouseClick(prompt.cmdChP(), Qt::LeftButton);
    EXPECT_FALSE(password.PasswordOK);
    EXPECT_TRUE(prompt.isVisible());
    type(prompt.txtPassword(), QStringLiteral("old"));
    QTest::keyClick(prompt.txtPassword(), Qt::Key_Return);
    EXPECT_FALSE(password.PasswordOK);
    type(prompt.txtPassword(), QStringLiteral("new"));
    QTest::keyClick(prompt.txtPassword(), Qt::Key_Return);
    EXPECT_TRUE(password.PasswordOK);
}

TEST_F(PasswordDialogs, BoxesShowStars)
{
    frmPassWord prompt(password, sim.messageBoxes());
    frmCHPW change(password, sim.messageBoxes());
    for (QLineEdit* box : {prompt.txtPassword(), change.txtOld(), change.txtNew(), change.txtConfirm()}) {
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box->displayText().size(), 0);
        box->setText(QStringLiteral("ab"));
        EXPECT_EQ(box->displayText(), "**");
    }
}
