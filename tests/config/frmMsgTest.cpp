#include "Files.h"
#include "MessageFiles.h"
#include "VniText.h"
#include "frmMsg.h"
#include "frmSplash.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kYellow(255, 255, 0);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The colour of the character before position pos (what was typed last).
QColor colorAt(QTextEdit* box, int pos)
{
    QTextCursor c(box->document());
    c.setPosition(pos);
    return c.charFormat().foreground().color();
}

class frmMsgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_config_message";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }
    void TearDown() override { Files::failWritesAfterBytesForTesting(-1); }

    std::unique_ptr<frmMsg> open()
    {
        auto form = std::make_unique<frmMsg>(dir.path());
        form->show();
        return form;
    }
    QString file(int i) const { return MessageFiles::path(dir.path(), i); }
    void put(int i, const QByteArray& bytes)
    {
        QFile f(file(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    int filesPresent() const
    {
        int n = 0;
        for (int i = 0; i < MessageFiles::kBoxes; ++i)
            n += QFile::exists(file(i));
        return n;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(frmMsgTest, FirstOpeningWithoutFilesGivesFiveEmptyBoxesTypingInRed)
{
    auto form = open();
    EXPECT_EQ(form->windowTitle(), "Message");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(form->rtfText(i)->toPlainText().isEmpty());
    EXPECT_EQ(form->icbColor()->currentText(), "Red");
    EXPECT_FALSE(form->MsgDirty);
    EXPECT_EQ(form->CurrentBox, 0);
    QTest::keyClicks(form->rtfText(2), "ab");
    EXPECT_EQ(colorAt(form->rtfText(2), 2), kRed);
    EXPECT_TRUE(form->MsgDirty);
    EXPECT_EQ(form->CurrentBox, 2);
}

TEST_F(frmMsgTest, F5StepsTheColourRedGreenYellowRed)
{
    auto form = open();
    QTextEdit* box = form->rtfText(1);
    QTest::keyClicks(box, "a");
    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_EQ(form->icbColor()->currentText(), "Green");
    QTest::keyClicks(box, "b");
    EXPECT_EQ(colorAt(box, 1), kRed);
    EXPECT_EQ(colorAt(box, 2), kGreen);
    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_EQ(form->icbColor()->currentText(), "Yellow");
    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_EQ(form->icbColor()->currentText(), "Red");
    QTest::keyClicks(box, "c");
    EXPECT_EQ(colorAt(box, 3), kRed);

    // F5 with a selection colours the selection.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_EQ(colorAt(box, 1), kGreen);
    EXPECT_EQ(colorAt(box, 3), kGreen);

    // F5 held down: the repeated releases do not count, the real one steps once.
    for (int i = 0; i < 4; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(box, &press);
        QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(box, &repeatedRelease);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(box, &release);
    EXPECT_EQ(form->icbColor()->currentText(), "Yellow");
}

TEST_F(frmMsgTest, TheComboColoursTheBoxLastSelectedInAndBoxZeroAtFirst)
{
    auto form = open();
    // Before any box was touched the choice goes to box 0.
    form->icbColor()->setCurrentIndex(2);
    form->icbColor_Click();
    EXPECT_EQ(form->rtfText(0)->textColor(), kYellow);
    EXPECT_EQ(form->rtfText(3)->textColor(), kRed);

    // Green text in box 3, selected, then "Yellow": it turns yellow.
    QTextEdit* box = form->rtfText(3);
    box->setTextColor(kGreen);
    QTest::keyClicks(box, "xyz");
    box->selectAll();
    EXPECT_EQ(form->CurrentBox, 3);
    EXPECT_EQ(form->icbColor()->currentText(), "Green") << "the combo shows the selection's colour";
    form->icbColor()->setCurrentIndex(2);
    form->icbColor_Click();
    for (int pos = 1; pos <= 3; ++pos)
        EXPECT_EQ(colorAt(box, pos), kYellow);
}

TEST_F(frmMsgTest, ClosingWritesAllFiveAfterAChangeAndNoneWithout)
{
    {
        auto form = open();
        form->findChild<QPushButton*>("cmdExit")->click();
    }
    EXPECT_EQ(filesPresent(), 0);
    {
        auto form = open();
        QTest::keyClicks(form->rtfText(4), "x");
        form->findChild<QPushButton*>("cmdOK")->click();
    }
    EXPECT_EQ(filesPresent(), 5);
    const QByteArray written = readAll(file(4));
    EXPECT_TRUE(written.startsWith("{\\rtf1")) << written.toStdString();
    EXPECT_TRUE(written.contains("VNI-Times"));
    // Opening and closing again, unchanged, rewrites nothing.
    const QDateTime before = QFileInfo(file(4)).lastModified();
    QFile::remove(file(0));
    {
        auto form = open();
        EXPECT_EQ(form->rtfText(4)->toPlainText(), "x");
        form->close();
    }
    EXPECT_FALSE(QFile::exists(file(0)));
    EXPECT_EQ(QFileInfo(file(4)).lastModified(), before);
}

TEST_F(frmMsgTest, LegacyFileShowsInUnicodeAndSavesBackAsTheSameVniBytesAndColours)
{
    const QByteArray legacy = readAll(TEST_FIXTURES "/rtfText_legacy");
    put(2, legacy);
    auto form = open();
    QTextEdit* box = form->rtfText(2);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Kính chào quý khách\nđến quầy"));
    EXPECT_EQ(colorAt(box, 1), kRed);
    EXPECT_EQ(colorAt(box, 12), kGreen);
    EXPECT_EQ(colorAt(box, 22), kYellow);
    QTest::keyClicks(form->rtfText(0), "x");
    form->close();
    const Rtf::ReadResult original = Rtf::read(legacy);
    const Rtf::ReadResult saved = Rtf::read(readAll(file(2)));
    EXPECT_EQ(saved.document, original.document);
}

TEST_F(frmMsgTest, AFileThatFailedToLoadIsKeptUnlessItsBoxChanged)
{
    const QByteArray notRtf("plain words, not rich text");
    put(1, notRtf);
    const QByteArray huge = "{\\rtf1 " + QByteArray(MessageFiles::kMaxFileBytes, 'a') + "}";
    put(3, huge);
    {
        auto form = open();
        EXPECT_TRUE(form->rtfText(1)->toPlainText().isEmpty());
        EXPECT_TRUE(form->rtfText(3)->toPlainText().isEmpty());
        QTest::keyClicks(form->rtfText(0), "x");
        form->close();
    }
    EXPECT_EQ(readAll(file(1)), notRtf);
    EXPECT_EQ(readAll(file(3)), huge);
    EXPECT_TRUE(QFile::exists(file(0)));
    {
        auto form = open();
        QTest::keyClicks(form->rtfText(1), "new");
        form->close();
    }
    EXPECT_EQ(Rtf::read(readAll(file(1))).document.plainText(), "new");
    EXPECT_EQ(readAll(file(3)), huge);
}

TEST_F(frmMsgTest, OnlyBoxesWhoseTextOrColoursChangedAreRewritten)
{
    // Formatting the editor does not show (bold, sizes, a second font) survives in
    // every box the operator left alone.
    QByteArray formatted[MessageFiles::kBoxes];
    for (int i = 0; i < MessageFiles::kBoxes; ++i) {
        formatted[i] = "{\\rtf1\\ansi{\\fonttbl{\\f0 VNI-Times;}{\\f1 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                       "\\pard\\cf1\\f0\\fs36\\b box" + QByteArray::number(i) + "\\b0\\f1\\fs20  plain\\par\r\n}\r\n";
        put(i, formatted[i]);
    }
    {
        auto form = open();
        QTest::keyClicks(form->rtfText(1), "x");          // text changed
        form->rtfText(3)->selectAll();                     // colour changed
        QTest::keyClick(form->rtfText(3), Qt::Key_F5);
        QTest::keyClicks(form->rtfText(4), "y");           // changed and changed back
        QTest::keyClick(form->rtfText(4), Qt::Key_Backspace);
        form->findChild<QPushButton*>("cmdOK")->click();
    }
    for (int i : {0, 2, 4})
        EXPECT_EQ(readAll(file(i)), formatted[i]) << "box " << i << " kept byte for byte";
    EXPECT_EQ(Rtf::read(readAll(file(1))).document.plainText(), "xbox1 plain");
    const Rtf::Document three = Rtf::read(readAll(file(3))).document;
    ASSERT_EQ(three.runs.size(), 1u);
    EXPECT_EQ(three.runs[0].color, kGreen.rgb());
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.damaged-*"}).isEmpty()) << "whole files need no copy";
}

TEST_F(frmMsgTest, ADamagedFileIsKeptAsideBeforeItsBoxIsSaved)
{
    struct Case {
        const char* what;
        QByteArray file;
        QString shown;
    };
    const QByteArray legacy = readAll(TEST_FIXTURES "/rtfText_legacy");
    const Case cases[] = {
        {"cut short", legacy.left(legacy.indexOf("\\par\r\n")), QStringLiteral("Kính chào quý khách")},
        {"not rich text", "plain words", QString()},
        {"larger than a board text", "{\\rtf1 " + QByteArray(MessageFiles::kMaxFileBytes, 'a') + "}", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        put(2, c.file);
        {
            auto form = open();
            EXPECT_EQ(form->rtfText(2)->toPlainText(), c.shown);
            QTest::keyClicks(form->rtfText(0), "other box");
            form->close();
        }
        EXPECT_EQ(readAll(file(2)), c.file) << "untouched: not rewritten";
        EXPECT_TRUE(QDir(dir.path()).entryList({"rtfText2.damaged-*"}).isEmpty());
        {
            auto form = open();
            QTextEdit* box = form->rtfText(2);
            box->moveCursor(QTextCursor::End);
            QTest::keyClicks(box, "!");
            form->close();
        }
        const QStringList aside = QDir(dir.path()).entryList({"rtfText2.damaged-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(QDir(dir.path()).filePath(aside[0])), c.file) << "the original, byte for byte";
        EXPECT_EQ(VniText::toUnicode(Rtf::read(readAll(file(2))).document.plainText()), c.shown + "!");
    }
}

TEST_F(frmMsgTest, AFileThatCannotBeWrittenIsSkippedAndTheOthersSaved)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("rtfText2")); // nothing can replace a folder
    {
        auto form = open();
        QTest::keyClicks(form->rtfText(2), "a");
        QTest::keyClicks(form->rtfText(3), "b");
        form->close();
    }
    EXPECT_TRUE(QFileInfo(file(2)).isDir());
    EXPECT_EQ(Rtf::read(readAll(file(3))).document.plainText(), "b");
    EXPECT_EQ(filesPresent(), 5);
}

TEST_F(frmMsgTest, OpenShowsOneEditorAndDeletesItOnClose)
{
    QPointer<frmMsg> first = frmMsg::open(dir.path(), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(frmMsg::open(dir.path(), nullptr), first.data());
    QTest::keyClicks(first->rtfText(0), "z");
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(filesPresent(), 5);
}

TEST_F(frmMsgTest, AboutBoxIsBorderlessCentredAndClosesOnAClickOnALine)
{
    frmSplash box;
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.Label3->text(), "Halvern CO.");
    bool closedByKey = false;
    QTimer::singleShot(0, &box, [&] {
        const QRect screen = box.screen()->geometry();
        EXPECT_LE(std::abs(box.frameGeometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(box.frameGeometry().center().y() - screen.center().y()), 1);
        QTest::keyClick(&box, Qt::Key_Escape);
        closedByKey = !box.isVisible();
        QTest::mouseClick(box.Label4, Qt::LeftButton);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_FALSE(closedByKey) << "no key closes the box";
}
