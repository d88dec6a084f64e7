#include "Tcvn3.h"
#include "TicketTitles.h"
#include "frmTitle.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Types text into a box key by key, as the operator does (any script).
void typeText(QWidget* box, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

const QByteArray Stored = "\"NGAN HANG\"\r\n\"   \"\r\n\"Xin c\xb8m \xac n\"\r\n\"\"\r\n\"1\"\r\n\"0\"\r\n";

} // namespace

TEST(TitleFile, SavesSixQuotedLinesAndReadsThemBack)
{
    TicketTitles t;
    t.LoadTitle(Stored);
    EXPECT_EQ(t.txtTitle[0], "NGAN HANG");
    EXPECT_EQ(t.txtTitle[1], "   ") << "blanks are kept as typed";
    EXPECT_EQ(t.txtTitle[2], "Xin c\xb8m \xac n");
    EXPECT_EQ(t.chkPrint, 1);
    EXPECT_EQ(t.chkLPT, 0);
    EXPECT_EQ(t.SaveTitle(), Stored);
}

TEST(TitleFile, DamagedFilesLoadWhatTheyHold)
{
    struct Case {
        QByteArray bytes;
        QByteArray header1, footer2;
        int chkPrint, chkLPT;
    };
    const Case cases[] = {
        {"", "", "", 0, 0},
        {"\"only one\"\r\n", "only one", "", 0, 0},
        {"\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"2\"\r\n", "a", "d", 2, 0}, // greyed counts for chkPrint
        {"\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"7\"\r\n\"x\"\r\n", "a", "d", 0, 0},
        {"\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n-1\r\n 1 \r\n", "a", "d", 0, 1},
        {"\"unclosed", "unclosed", "", 0, 0},
        {QByteArray("\x00\xff\"\x01\r\n\r\n\x80", 9), QByteArray("\x00\xff\"\x01", 4), "", 0, 0},
    };
    for (const Case& c : cases) {
        TicketTitles t;
        t.LoadTitle(c.bytes);
        EXPECT_EQ(t.txtTitle[0], c.header1) << c.bytes.toHex().constData();
        EXPECT_EQ(t.txtTitle[3], c.footer2) << c.bytes.toHex().constData();
        EXPECT_EQ(t.chkPrint, c.chkPrint) << c.bytes.toHex().constData();
        EXPECT_EQ(t.chkLPT, c.chkLPT) << c.bytes.toHex().constData();
    }
    // A bare value may hold a double quote; saved, it is dropped so the file reads back.
    TicketTitles quoted;
    quoted.LoadTitle("say \"hi\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"1\"\r\n\"1\"\r\n");
    EXPECT_EQ(quoted.txtTitle[0], "say \"hi\"");
    TicketTitles reread;
    reread.LoadTitle(quoted.SaveTitle());
    EXPECT_EQ(reread.txtTitle[0], "say hi");
    EXPECT_EQ(reread.txtTitle[3], "d");
    EXPECT_EQ(reread.chkLPT, 1);

    TicketTitles greyed;
    greyed.chkLPT = 2;
    greyed.chkPrint = 2;
    EXPECT_FALSE(greyed.printsOnLpt());
    EXPECT_TRUE(greyed.printsInRom());
}

TEST(TitleStore, IsReadOnFirstUseDroppedOnCloseAndNeverWrittenByReading)
{
    QTemporaryDir dir;
    TitleStore store(dir.path());
    EXPECT_EQ(store.titles().txtTitle[0], "") << "no file: empty titles";
    store.close();

    // A huge file with junk after the titles: read in part, left as it was.
    QByteArray huge = Stored + QByteArray(8 * 1024 * 1024, '\xAB');
    writeFile(store.filePath(), huge);
    EXPECT_EQ(store.titles().txtTitle[0], "NGAN HANG");
    store.titles().txtTitle[0] = "changed";
    EXPECT_EQ(store.titles().txtTitle[0], "changed") << "edits count at once";
    store.close();
    EXPECT_EQ(store.titles().txtTitle[0], "NGAN HANG") << "a closed store reads the file again";
    EXPECT_EQ(readFile(store.filePath()), huge);
}

TEST(TitleStore, SaveReplacesTheFileAtomically)
{
    QTemporaryDir dir;
    TitleStore store(dir.path());
    writeFile(store.filePath(), Stored);
    store.titles().chkLPT = 1;
    ASSERT_TRUE(store.SaveTitle());
    EXPECT_TRUE(readFile(store.filePath()).endsWith("\"1\"\r\n\"1\"\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"title.txt"}) << "no temporary file left";
}

class TitleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(store.filePath(), Stored);
    }
    QTemporaryDir dir;
    TitleStore store{dir.path()};
};

TEST_F(TitleDialog, ShowsUnicodeAndEditsTheLiveTitlesAsTyped)
{
    frmTitle dialog(store);
    EXPECT_EQ(dialog.windowTitle(), "TITLE");
    EXPECT_EQ(dialog.txtTitle(2)->text(), QStringLiteral("Xin cám ơ n"));
    EXPECT_EQ(dialog.chkPrint()->checkState(), Qt::Checked);

    dialog.txtTitle(0)->clear();
    typeText(dialog.txtTitle(0), QStringLiteral("Ngân \"hàng\""));
    EXPECT_EQ(dialog.txtTitle(0)->text(), QStringLiteral("Ngân hàng")) << "the double quotes are refused";
    EXPECT_EQ(store.titles().txtTitle[0], "Ng\xa9n h\xb5ng") << "a ticket issued now prints what is shown";
    typeText(dialog.txtTitle(0), QStringLiteral(" Ý"));
    EXPECT_EQ(dialog.txtTitle(0)->text(), QStringLiteral("Ngân hàng ")) << "no TCVN3 byte for Ý, refused";
    EXPECT_EQ(store.titles().txtTitle[0], "Ng\xa9n h\xb5ng ");

    dialog.chkLPT()->click();
    EXPECT_TRUE(store.titles().printsOnLpt());
}

TEST_F(TitleDialog, OkWritesTheFileAndTheCloseBoxDropsTheEdits)
{
    {
        frmTitle dialog(store);
        dialog.show();
        dialog.chkLPT()->click();
        dialog.close(); // the close box
    }
    EXPECT_EQ(readFile(store.filePath()), Stored);
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(store.titles().printsOnLpt()) << "the next ticket reads the file again";
    {
        frmTitle dialog(store);
        dialog.show();
        dialog.chkLPT()->click();
        dialog.cmdOK()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_FALSE(store.isLoaded());
    EXPECT_TRUE(store.titles().printsOnLpt());
    EXPECT_TRUE(readFile(store.filePath()).endsWith("\"1\"\r\n\"1\"\r\n"));
}

TEST_F(TitleDialog, AGreyedSwitchShowsGreyedAndAClickTicksIt)
{
    writeFile(store.filePath(), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"2\"\r\n\"2\"\r\n");
    frmTitle dialog(store);
    EXPECT_EQ(dialog.chkLPT()->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(store.titles().printsOnLpt());
    dialog.chkLPT()->click();
    EXPECT_EQ(store.titles().chkLPT, 1);
    dialog.chkLPT()->click();
    EXPECT_EQ(store.titles().chkLPT, 0);
    dialog.chkLPT()->click();
    EXPECT_EQ(store.titles().chkLPT, 1) << "no way back to greyed by clicking";
}
