#include "ColumnPicture.h"

#include "BoardLayout.h"

#include <QPainter>
#include <QPolygonF>

using namespace BoardLayout;

QImage builtInColumnPicture()
{
    QImage image(1012, 2006, QImage::Format_RGB32);
    image.fill(kPanelGrey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Draw in the window's twips, relative to the picture box, so every band lines up
    // with the labels laid over it once the picture is stretched into its box.
    p.scale(double(image.width()) / kImgCot.width, double(image.height()) / kImgCot.height);
    p.translate(-kImgCot.left, -kImgCot.top);

    const QColor red(255, 0, 0);
    const int left = kImgCot.left, right = kImgCot.left + kImgCot.width;
    const int bottom = kImgCot.top + kImgCot.height;
    p.setPen(QPen(red, 15));
    p.drawLine(left, 1650, right, 1650); // below the date and time
    for (int row = 0; row < kRows; ++row)
        p.drawLine(left, kRowTops[size_t(row)] - 75, right, kRowTops[size_t(row)] - 75);

    p.setPen(Qt::NoPen);
    for (int row = 0; row < kRows; ++row) {
        // Inside the marker's box, so the marker covers the bottom row's arrow wholly.
        const double x0 = kLblArrow.left + 90, x1 = kLblArrow.left + kLblArrow.width - 90;
        const double top = kRowTops[size_t(row)] + 180, height = kLblArrow.height - 360;
        const double mid = top + height / 2, shaft = height / 6, head = x1 - height / 3;
        const QPolygonF arrow({{x0, mid - shaft}, {head, mid - shaft}, {head, top}, {x1, mid},
                               {head, top + height}, {head, mid + shaft}, {x0, mid + shaft}});
        p.setBrush(rowColour(row));
        p.drawPolygon(arrow);
    }

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 60));
    p.drawRect(QRectF(left + 30, kImgCot.top + 30, right - left - 60, bottom - kImgCot.top - 60));
    return image;
}
