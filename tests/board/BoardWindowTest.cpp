#include "BoardTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

void writePages(const QString &dir, const char *name, const QByteArray &bytes)
{
    writeFile(dir + "/pages/" + name, bytes);
}

TEST(BoardWindow, StartUpReadsThePagesFolder)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> prepare;
        QString runningText;
        QSize picture;
        int delayMs; // -1: no rotation
    };
    const QList<Case> cases = {
        {"no pages folder", [](const QString &) {}, "UniLabel", QSize(1012, 2006), -1},
        {"all three files",
         [](const QString &d) {
             writePages(d, "title.txt", "xyzWelcome to the branch\r\n");
             writePages(d, "delay.txt", "10\r\n");
             QImage picture(40, 80, QImage::Format_RGB32);
             picture.fill(Qt::blue);
             picture.save(d + "/pages/pennor.jpg", "JPG");
         },
         "Welcome to the branch", QSize(40, 80), 10000},
        {"broken files count as missing",
         [](const QString &d) {
             writePages(d, "title.txt", "");
             writePages(d, "delay.txt", "ten\r\n");
             writePages(d, "pennor.jpg", "not a picture");
         },
         "UniLabel", QSize(1012, 2006), -1},
        {"delay of zero never fires", [](const QString &d) { writePages(d, "delay.txt", "0\r\n"); }, "UniLabel",
         QSize(1012, 2006), -1},
        {"delays past 32 seconds work", [](const QString &d) { writePages(d, "delay.txt", "3600\r\n"); }, "UniLabel",
         QSize(1012, 2006), 3600000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardUnderTest b({}, c.prepare);
        EXPECT_EQ(b.board->lblRun()->text(), c.runningText);
        EXPECT_EQ(b.board->ImgCot()->pixmap().size(), c.picture);
        EXPECT_EQ(b.board->TrmPageUp().isActive() ? b.board->TrmPageUp().interval() : -1, c.delayMs);
        EXPECT_EQ(b.board->size(), QSize(1366, 768));
        EXPECT_EQ(b.board->runLeftTwips(), 20490.0f) << "the text starts beyond the right edge";
        EXPECT_FALSE(b.board->Wmp()->isVisibleTo(b.board.get()));
    }
}

TEST(BoardWindow, ClockShowsTimeAndDate)
{
    BoardOptions options;
    QTemporaryDir dir;
    options.dir = dir.path();
    options.port = freePort();
    QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
    frmPageUp board(BoardSetup{options, new FakePlayer, [&] { return now; }});
    EXPECT_EQ(board.lblHour()->text(), "07:08:09");
    EXPECT_EQ(board.lblDate()->text(), "05-03-24");
    now = QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58));
    board.trmShow_Timer();
    EXPECT_EQ(board.lblHour()->text(), "23:59:58");
    EXPECT_EQ(board.lblDate()->text(), "31-12-31");
}

TEST(BoardWindow, RunningTextStepsLeftAndReentersFromTheRight)
{
    BoardUnderTest b;
    QLabel *run = b.board->lblRun();
    const int widthTwips = run->width() * 15;
    ASSERT_GT(widthTwips, 0);

    b.board->trmRun_Timer();
    EXPECT_EQ(b.board->runLeftTwips(), 20480.0f);
    EXPECT_EQ(run->x(), qRound(20480 / 15.0));

    // The step in which the right edge reaches the left edge puts the text back at the right.
    const int stepsToLeave = (20490 + widthTwips + 9) / 10;
    for (int step = 2; step < stepsToLeave; ++step)
        b.board->trmRun_Timer();
    EXPECT_GT(b.board->runLeftTwips() + widthTwips, 0.0f);
    EXPECT_LT(run->x(), 0);
    b.board->trmRun_Timer();
    EXPECT_EQ(b.board->runLeftTwips(), 20490.0f);
    EXPECT_EQ(run->x(), 1366);
}

// Each label's text line starts at its designed top, whatever room its tone marks take
// above it.
TEST(BoardWindow, TextLinesStartAtTheirDesignedPlaces)
{
    BoardUnderTest b;
    auto lineTop = [](const QLabel *label) { return label->y() + label->contentsMargins().top(); };
    auto labelWithText = [&](const char *text) {
        for (QLabel *label : b.board->findChildren<QLabel *>()) {
            if (label->text() == QString::fromUtf8(text))
                return label;
        }
        return static_cast<QLabel *>(nullptr);
    };
    for (const char *header : {"NGÀY", "GIỜ"}) {
        ASSERT_TRUE(labelWithText(header)) << header;
        EXPECT_EQ(lineTop(labelWithText(header)), 7) << header;
    }
    for (const char *header : {"SỐ STT", "QUẦY"}) {
        ASSERT_TRUE(labelWithText(header)) << header;
        EXPECT_EQ(lineTop(labelWithText(header)), 118) << header;
    }
    EXPECT_EQ(lineTop(b.board->lblDate()), 33);
    EXPECT_EQ(lineTop(b.board->lblHour()), 33);
    EXPECT_EQ(lineTop(b.board->lblRun()), 679);
    const int numberTops[] = {206, 299, 393, 486, 580}, tableTops[] = {207, 300, 394, 487, 581};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(lineTop(b.board->lblNumIn(row)), numberTops[row]);
        EXPECT_EQ(lineTop(b.board->lblTable(row)), tableTops[row]);
    }
}

TEST(BoardWindow, MarkerBlinksOverTheBottomRow)
{
    BoardUnderTest b;
    QLabel *arrow = b.board->lblArrow();
    EXPECT_EQ(arrow->geometry(), QRect(144, 580, 41, 74));
    const bool first = arrow->isVisibleTo(b.board.get());
    b.board->trmBlink_Timer();
    EXPECT_NE(arrow->isVisibleTo(b.board.get()), first);
    b.board->trmBlink_Timer();
    EXPECT_EQ(arrow->isVisibleTo(b.board.get()), first);
}

TEST(BoardWindow, ClipRotationSkipsMissingClipsAndShowsThePlayerWhilePlaying)
{
    struct Case
    {
        const char *name;
        QStringList clips;
        QStringList played; // over six ticks, each clip ending before the next tick
    };
    const QList<Case> cases = {
        {"all five", {"1", "2", "3", "4", "5"}, {"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4", "1.mp4"}},
        {"only 1 and 2", {"1", "2"}, {"1.mp4", "2.mp4", "1.mp4", "2.mp4", "1.mp4", "2.mp4"}},
        {"only 3", {"3"}, {"3.mp4", "3.mp4", "3.mp4", "3.mp4", "3.mp4", "3.mp4"}},
        {"none", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardUnderTest b({}, [&](const QString &d) {
            for (const QString &clip : c.clips)
                writeFile(d + "/VIDEOS/" + clip + ".mp4", "clip");
        });
        QWidget *view = b.board->Wmp();
        for (int tick = 0; tick < 6; ++tick) {
            b.board->Command2_Click();
            if (b.player->playing) {
                EXPECT_TRUE(view->isVisibleTo(b.board.get()));
                EXPECT_EQ(view->geometry(), QRect(261, 0, 1102, 664)) << "right of the picture column";
                b.board->Command2_Click(); // still playing: nothing more starts
                b.player->finish();
            }
            EXPECT_FALSE(view->isVisibleTo(b.board.get()));
        }
        EXPECT_EQ(b.player->opened, c.played);
    }
}

TEST(BoardWindow, ClipThatFailsIsHiddenAndTheRotationMovesOn)
{
    BoardUnderTest b({}, [](const QString &d) {
        writeFile(d + "/VIDEOS/1.mp4", "broken");
        writeFile(d + "/VIDEOS/2.mp4", "broken");
    });
    b.player->failOpen = true;
    b.board->Command2_Click();
    EXPECT_FALSE(b.board->Wmp()->isVisibleTo(b.board.get()));
    EXPECT_EQ(b.board->videoNo(), 2);
    b.board->Command2_Click();
    EXPECT_EQ(b.player->opened, QStringList({"1.mp4", "2.mp4"}));
}

TEST(BoardWindow, OnlyCtrlQEndsTheBoardWhicheverWidgetHasTheKey)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool ends;
    };
    const QList<Case> cases = {
        {Qt::Key_Q, Qt::ControlModifier, true},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_Q, Qt::AltModifier, false},
        {Qt::Key_Q, Qt::NoModifier, false},
        {Qt::Key_W, Qt::ControlModifier, false},
    };
    BoardUnderTest b;
    QSignalSpy ends(b.board.get(), &frmPageUp::endRequested);
    for (QWidget *target : {static_cast<QWidget *>(b.board.get()), b.board->Wmp(), static_cast<QWidget *>(b.board->lblRun())}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QString("%1 %2 %3").arg(target->metaObject()->className()).arg(c.key).arg(int(c.modifiers)).toStdString());
            ends.clear();
            QTest::keyClick(target, c.key, c.modifiers);
            EXPECT_EQ(ends.size(), c.ends ? 1 : 0);
        }
    }
}

TEST(BoardWindow, CallRowsShowTextsAsTheyStand)
{
    BoardUnderTest b;
    b.board->ProcessStr("<b>1", "<i");
    EXPECT_EQ(b.board->lblNumIn(4)->text(), "<b>1");
    EXPECT_EQ(b.board->lblNumIn(4)->textFormat(), Qt::PlainText);
    EXPECT_EQ(b.board->lblNumIn(3)->text(), "----");
}

} // namespace
