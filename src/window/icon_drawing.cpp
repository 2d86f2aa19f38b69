#include "window/icon_drawing.h"

#include <QRect>

namespace {

// The bounds of the painted pixels in the rows from top to bottom.
QRect paintedBounds(const QImage &image, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.height() - 1;
    QRect bounds;
    for (int y = top; y <= bottom; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left >= 0)
            bounds |= QRect(left, y, right - left + 1, 1);
    }
    return bounds;
}

// The square of the frame that the icon shows; empty when the frame paints nothing.
QRect headSquare(const QImage &frame)
{
    const QRect figure = paintedBounds(frame);
    if (figure.isEmpty())
        return {};
    // Her ears and hair fill the top of the figure, above anything that sticks out sideways
    // (a tail, a waving arm); a square a little wider than they are holds her face too.
    const QRect crown
            = paintedBounds(frame, figure.top(), figure.top() + figure.height() * 45 / 100);
    const int side = crown.width() * 115 / 100;
    return QRect(crown.center().x() - side / 2, figure.top() - side / 40, side, side);
}

} // namespace

// Scaled down in one smooth step, which averages every source pixel, so the small sizes stay
// clean rather than picking scattered pixels.
QImage drawIcon(const QImage &frame, int side)
{
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect head = headSquare(argb);
    if (head.isEmpty())
        return {};
    // copy() fills what lies outside the frame with transparency.
    return argb.copy(head).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
