#include "window/icon_drawing.h"

#include <QRect>

#include <algorithm>
#include <cstring>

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

// The frame as premultiplied ARGB, converted a strip of rows at a time: Qt converts a whole image
// of a frame's size on its thread pool, whose threads would stay for the rest of her run.
QImage premultipliedInStrips(const QImage &frame)
{
    QImage argb(frame.size(), QImage::Format_ARGB32_Premultiplied);
    // Well under the 65536 pixels from which Qt splits a conversion over threads.
    const int rowsPerStrip = std::max(1, 16383 / std::max(1, frame.width()));
    const int rowBytes = frame.width() * 4;
    for (int top = 0; top < frame.height(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, frame.height() - top);
        const QImage strip = frame.copy(0, top, frame.width(), rows)
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int row = 0; row < rows; ++row)
            std::memcpy(argb.scanLine(top + row), strip.constScanLine(row), size_t(rowBytes));
    }
    return argb;
}

// The square scaled down to side x side pixels, each the mean of the source pixels of its box,
// so every source pixel counts once and the small sizes stay clean. By hand: Qt's smooth
// scaling of a source this large runs on its thread pool, whose threads would stay for the rest
// of her run.
QImage averagedDown(const QImage &square, int side)
{
    QImage scaled(side, side, QImage::Format_ARGB32_Premultiplied);
    const int sourceSide = square.width();
    for (int y = 0; y < side; ++y) {
        const int top = y * sourceSide / side;
        const int bottom = std::max(top + 1, (y + 1) * sourceSide / side);
        auto *out = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int left = x * sourceSide / side;
            const int right = std::max(left + 1, (x + 1) * sourceSide / side);
            quint64 sum[4] = {};
            for (int sy = top; sy < bottom; ++sy) {
                const auto *line = reinterpret_cast<const QRgb *>(square.constScanLine(sy));
                for (int sx = left; sx < right; ++sx) {
                    sum[0] += qAlpha(line[sx]);
                    sum[1] += qRed(line[sx]);
                    sum[2] += qGreen(line[sx]);
                    sum[3] += qBlue(line[sx]);
                }
            }
            const quint64 count = quint64(bottom - top) * quint64(right - left);
            auto mean = [count](quint64 total) { return int((total + count / 2) / count); };
            out[x] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
        }
    }
    return scaled;
}

} // namespace

QImage drawIcon(const QImage &frame, int side)
{
    const QImage argb = premultipliedInStrips(frame);
    const QRect head = headSquare(argb);
    if (head.isEmpty())
        return {};
    // copy() fills what lies outside the frame with transparency.
    return averagedDown(argb.copy(head), side);
}
