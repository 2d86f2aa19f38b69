#include "window/painted_shape.h"

#include "support/banded_region.h"

#include <QBitmap>
#include <QLabel>
#include <QStyle>

#include <algorithm>
#include <vector>

QRect frameRectInLabel(const QLabel *label, const QSize &frameSize)
{
    const Qt::LayoutDirection direction = label->layoutDirection();
    return QStyle::alignedRect(direction, QStyle::visualAlignment(direction, label->alignment()),
                               frameSize, label->contentsRect());
}

QRegion paintedPixels(const QImage &frame)
{
    if (frame.isNull())
        return QRegion();
    if (!frame.hasAlphaChannel())
        return QRegion(frame.rect());
    // A pixel counts from half cover up: a fainter one, shown without a compositor to blend it,
    // would be a dark fringe. GIF pixels are either clear or opaque.
    const QImage mask = frame.createAlphaMask(Qt::ThresholdAlphaDither | Qt::ThresholdDither);
    return QRegion(QBitmap::fromImage(mask));
}

QRegion paintedCells(const QImage &frame, const QRect &within, int cell)
{
    const QRect area = within & frame.rect();
    if (frame.isNull() || area.isEmpty() || cell < 1)
        return QRegion();
    if (!frame.hasAlphaChannel())
        return QRegion(area);
    const QImage argb = frame.format() == QImage::Format_ARGB32
                    || frame.format() == QImage::Format_ARGB32_Premultiplied
            ? frame
            : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The cell columns the area touches; a cell row at a time, each cell is painted when one of
    // its pixels has some cover.
    const int firstColumn = area.left() / cell, lastColumn = area.right() / cell;
    const int firstRow = area.top() / cell, lastRow = area.bottom() / cell;
    std::vector<quint32> cover(size_t(lastColumn - firstColumn + 1));
    BandedRegionBuilder cells;
    std::vector<std::pair<int, int>> runs;
    qint64 paintedCount = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        std::fill(cover.begin(), cover.end(), 0u);
        const int top = qMax(area.top(), row * cell);
        const int bottom = qMin(area.bottom(), row * cell + cell - 1);
        for (int y = top; y <= bottom; ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
            for (int x = area.left(); x <= area.right();) {
                const int end = qMin(area.right(), (x / cell) * cell + cell - 1);
                quint32 any = 0;
                for (; x <= end; ++x) {
                    const quint32 alpha = line[x] >> 24;
                    any |= alpha;
                    paintedCount += alpha != 0;
                }
                cover[size_t(end / cell - firstColumn)] |= any;
            }
        }
        // Runs of painted cells make the rectangles of this band.
        runs.clear();
        for (int column = firstColumn; column <= lastColumn;) {
            if (!cover[size_t(column - firstColumn)]) {
                ++column;
                continue;
            }
            const int start = column;
            while (column <= lastColumn && cover[size_t(column - firstColumn)])
                ++column;
            runs.push_back(
                    {qMax(area.left(), start * cell), qMin(area.right(), column * cell - 1)});
        }
        cells.addBand(top, bottom, runs);
    }
    if (paintedCount < qint64(minimumClickableSide) * minimumClickableSide)
        return QRegion();
    return cells.region();
}

bool paintsTooLittleToClick(const QRegion &painted)
{
    // Each rectangle holds a pixel at least, so a long region needs no sum (a dithered frame's
    // exact region has tens of thousands of them, and this runs at every frame).
    const qint64 enough = qint64(minimumClickableSide) * minimumClickableSide;
    if (painted.rectCount() >= enough)
        return false;
    qint64 area = 0;
    for (const QRect &rect : painted)
        area += qint64(rect.width()) * rect.height();
    return area < enough;
}
