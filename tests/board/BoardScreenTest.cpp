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

    QImage shot;
    QPoint offset; // of the board within the picture taken
    if (QGuiApplication::platformName() == "xcb") {
        EXPECT_EQ(b.board->geometry(), QRect(0, 0, 1366, 768)) << "centred on a 1366 x 768 screen";
        shot = b.board->screen()->grabWindow(0).toImage();
        offset = b.board->geometry().topLeft();
    } else {
        shot = b.board->grab().toImage();
    }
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
