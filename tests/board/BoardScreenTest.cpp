#include "BoardTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// How many pixels of a region carry (nearly) the given colour.
int pixelsOf(const QImage &image, const QRect &region, const QColor &colour)
{
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 16 && qAbs(c.green() - colour.green()) < 16 && qAbs(c.blue() - colour.blue()) < 16)
                ++count;
        }
    }
    return count;
}

// The board as the screen shows it: the X server's picture under xvfb, the widget's own
// rendering offscreen. *offset is where the board's top-left corner is in that picture.
QImage boardShot(const frmPageUp &board, QPoint *offset)
{
    if (QGuiApplication::platformName() == "xcb") {
        *offset = board.geometry().topLeft();
        return board.screen()->grabWindow(0).toImage();
    }
    *offset = QPoint();
    return const_cast<frmPageUp &>(board).grab().toImage();
}

// The smallest rectangle holding every pixel of the region that is nearer the ink colour
// than the background, antialiased edges included.
QRect inkBounds(const QImage &image, const QRect &region, const QColor &ink, const QColor &background)
{
    auto distance = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    QRect bounds;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, ink) < distance(c, background))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The running text along the bottom shows whole: its text line where the layout puts
// it, descenders and dots below inside the window, stacked tone marks above.
TEST(BoardScreen, RunningTextShowsWholeAtTheBottom)
{
    // "H" first: its foot marks the baseline.
    const QString text = QString::fromUtf8("Hgyjpạộụ Ốqj Ấ");
    BoardUnderTest b({}, [&](const QString &dir) { writeFile(dir + "/pages/title.txt", "xyz" + text.toUtf8() + "\r\n"); });
    QLabel *run = b.board->lblRun();
    ASSERT_EQ(run->text(), text);
    b.board->showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.board.get()));
    while (run->x() > 300)
        b.board->trmRun_Timer();
    QTest::qWait(300);

    QPoint offset;
    const QImage shot = boardShot(*b.board, &offset);
    const QColor ink(128, 0, 0);
    const QColor background = shot.pixelColor(offset + QPoint(1360, 700));
    // Right of the picture column, from well above the label down to the window's bottom edge.
    const QRect shown = inkBounds(shot, QRect(262, 600, 1104, 168).translated(offset), ink, background).translated(-offset);
    ASSERT_FALSE(shown.isEmpty());
    const QRect foot = inkBounds(shot, QRect(shown.left(), 600, 12, 168).translated(offset), ink, background).translated(-offset);
    // The label's own picture, which the window does not cut.
    const QImage label = run->grab().toImage();
    const QRect whole = inkBounds(label, label.rect(), ink, label.pixelColor(label.width() - 1, 0));

    const QFontMetrics metrics(run->font());
    // The designed top of the label (10185 twips, 679 px) plus the font's ascent.
    EXPECT_NEAR(foot.bottom() + 1, 679 + metrics.ascent(), 1) << "the text line sits where the layout puts it";
    EXPECT_LE(run->y() + whole.bottom(), 767) << "descenders and dots below inside the window";
    EXPECT_GT(whole.top(), 0) << "stacked marks inside the label";
    EXPECT_LT(run->y() + whole.top(), 679) << "they rise above the text line";
    EXPECT_EQ(shown.height(), whole.height()) << "the window shows all of it";
}

// After a call, the board as seen on the screen: the newest call green at the bottom,
// yellow rows above it and red ones at the top, over the grey picture column.
TEST(BoardScreen, RowColoursAfterACall)
{
    BoardUnderTest b;
    b.board->showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.board.get()));
    Sender sender;
    ASSERT_TRUE(sender.connectTo(b.port));
    sender.send("ZEL-SEND DATA:123405");
    ASSERT_TRUE(sender.waitReply(5));
    QTest::qWait(300);

    if (QGuiApplication::platformName() == "xcb") {
        EXPECT_EQ(b.board->geometry(), QRect(0, 0, 1366, 768)) << "centred on a 1366 x 768 screen";
    }
    QPoint offset; // of the board within the picture taken
    const QImage shot = boardShot(*b.board, &offset);
    ASSERT_GE(shot.width(), 1366);

    const QColor red(255, 0, 0), yellow(255, 255, 0), green(0, 255, 0);
    const QList<QColor> expected = {red, red, yellow, yellow, green};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        // The left part of the number, clear of the picture's arrows.
        const QRect region = b.board->lblNumIn(row)->geometry().adjusted(0, 0, -20, 0).translated(offset);
        EXPECT_GT(pixelsOf(shot, region, expected[row]), 100);
        for (const QColor &other : {red, yellow, green}) {
            if (other != expected[row]) {
                EXPECT_EQ(pixelsOf(shot, region, other), 0);
            }
        }
    }
    EXPECT_EQ(b.board->lblNumIn(4)->text(), "1234");
    // The picture column is the built-in grey panel.
    EXPECT_GT(pixelsOf(shot, QRect(20, 60, 200, 40).translated(offset), QColor(204, 204, 204)), 3000);
}

} // namespace
