#pragma once

#include <QColor>
#include <QRect>
#include <array>

// Places of the board in twips, the unit its layout was drawn in (15 twips per pixel).
namespace BoardLayout {

constexpr int kTwipsPerPixel = 15;
constexpr int kInnerWidth = 20490;
constexpr int kInnerHeight = 11520;
constexpr int kRows = 5;
constexpr std::array<int, kRows> kRowTops = {3090, 4492, 5894, 7296, 8700};

struct TwipRect
{
    int left, top, width, height;
};

constexpr TwipRect kImgCot = {0, 15, 3915, 9960};
constexpr TwipRect kWmp = {3930, 0, 16530, 9960};
constexpr TwipRect kLblRun = {15, 10185, 5085, 1650};
constexpr TwipRect kLblDatet = {75, 105, 1590, 375};
constexpr TwipRect kLblHourt = {2415, 105, 1380, 375};
constexpr TwipRect kLblDate = {90, 495, 1590, 345};
constexpr TwipRect kLblHour = {2445, 495, 1335, 345};
constexpr TwipRect kLblSTT = {90, 1770, 2040, 645};
constexpr TwipRect kLblSoQuay = {1770, 1770, 2040, 645};
constexpr TwipRect kLblArrow = {2160, 8700, 615, 1110};

constexpr TwipRect numInRect(int row) { return {105, kRowTops[size_t(row)], 2085, 1110}; }
constexpr TwipRect tableRect(int row) { return {2715, kRowTops[size_t(row)] + 15, 1095, 1080}; }

inline int toPixels(double twips) { return qRound(twips / kTwipsPerPixel); }
inline QRect toPixels(const TwipRect &r)
{
    // Convert the edges, not the size, so neighbouring boxes stay flush.
    const int left = toPixels(r.left), top = toPixels(r.top);
    return QRect(left, top, toPixels(r.left + r.width) - left, toPixels(r.top + r.height) - top);
}

// Font sizes in points at the layout's 96 dots per inch, as pixel sizes, so the board
// looks the same whatever the screen reports.
inline int pointsToPixels(double points) { return qRound(points * 96.0 / 72.0); }

// Row colours belong to the positions: a call enters green and moves up through
// yellow to red.
inline QColor rowColour(int row)
{
    if (row >= 4)
        return QColor(0, 255, 0);
    if (row >= 2)
        return QColor(255, 255, 0);
    return QColor(255, 0, 0);
}

const QColor kPanelGrey(204, 204, 204);

} // namespace BoardLayout
