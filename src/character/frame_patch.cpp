#include "character/frame_patch.h"

#include "support/banded_region.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace framepath {

namespace {

// Where a frame changes is repainted in bands of this many lines, each as a few runs across it
// that cover every change in the band: every rectangle costs the window a clear, a copy and a
// rectangle sent, so a frame's changes stay a few dozen rectangles, close around what changed.
constexpr int bandLines = 32;
// Runs this close together in a band are repainted as one: repainting a few pixels that stayed
// costs less than another rectangle.
constexpr int runGap = 32;
// A band with more runs than this, as a dithered edge gives, is repainted from its first change
// to its last.
constexpr size_t mostRunsPerBand = 4;

// Adds the run [left, right] to runs kept sorted and apart by more than runGap.
void addRun(std::vector<std::pair<int, int>> &runs, int left, int right)
{
    auto at = std::lower_bound(runs.begin(), runs.end(), std::make_pair(left, right));
    at = runs.insert(at, {left, right});
    // Joined with its neighbours where they come within runGap of it.
    if (at != runs.begin() && left - std::prev(at)->second <= runGap) {
        std::prev(at)->second = std::max(std::prev(at)->second, at->second);
        at = std::prev(runs.erase(at));
    }
    while (std::next(at) != runs.end() && std::next(at)->first - at->second <= runGap) {
        at->second = std::max(at->second, std::next(at)->second);
        runs.erase(std::next(at));
    }
}

} // namespace

FrameDifference differenceBetween(const QImage &before, const QImage &after)
{
    const int width = after.width();
    const std::vector<quint32> clearLine(size_t(qMax(width, 0)), 0u);
    const size_t lineBytes = size_t(width) * sizeof(quint32);
    FrameDifference difference;
    BandedRegionBuilder region;
    std::vector<std::pair<int, int>> runs; // of the band so far
    int bandTop = -1, bandBottom = -1; // its first and last changed lines
    const auto endBand = [&] {
        if (runs.size() > mostRunsPerBand)
            runs = {{runs.front().first, runs.back().second}};
        region.addBand(bandTop, bandBottom, runs);
        runs.clear();
        bandTop = -1;
    };
    for (int y = 0; y < after.height(); ++y) {
        if (bandTop >= 0 && y / bandLines != bandTop / bandLines)
            endBand();
        const quint32 *a = before.isNull()
                ? clearLine.data()
                : reinterpret_cast<const quint32 *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const quint32 *>(after.constScanLine(y));
        if (std::memcmp(a, b, lineBytes) == 0)
            continue;
        for (int x = 0; x < width;) {
            if (a[x] == b[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && a[x] != b[x])
                ++x;
            difference.count += x - start;
            addRun(runs, start, x - 1);
        }
        if (bandTop < 0)
            bandTop = y;
        bandBottom = y;
    }
    if (bandTop >= 0)
        endBand();
    difference.pixels = region.region();
    difference.bounds = difference.pixels.boundingRect();
    return difference;
}

QImage encodePatch(const QImage &frame, const QRect &rect)
{
    if (rect.isEmpty())
        return QImage();
    QImage indexed(rect.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return indexed;
    QVector<QRgb> table;
    table.reserve(256);
    // Open addressing over the colours seen; GIF frames repeat colours in runs, so the last one
    // is checked first.
    constexpr int slotCount = 1024;
    std::array<quint32, slotCount> keys {};
    std::array<int, slotCount> values;
    values.fill(-1);
    quint32 lastColour = 0;
    int lastIndex = -1;
    for (int y = 0; y < rect.height(); ++y) {
        const auto *source = reinterpret_cast<const quint32 *>(frame.constScanLine(rect.top() + y))
                + rect.left();
        uchar *target = indexed.scanLine(y);
        for (int x = 0; x < rect.width(); ++x) {
            const quint32 colour = source[x];
            if (colour != lastColour || lastIndex < 0) {
                int slot = int((colour * 2654435761u) >> 22);
                while (values[size_t(slot)] >= 0 && keys[size_t(slot)] != colour)
                    slot = (slot + 1) & (slotCount - 1);
                if (values[size_t(slot)] < 0) {
                    if (table.size() == 256)
                        return frame.copy(rect);
                    keys[size_t(slot)] = colour;
                    values[size_t(slot)] = table.size();
                    table.append(colour);
                }
                lastColour = colour;
                lastIndex = values[size_t(slot)];
            }
            target[x] = uchar(lastIndex);
        }
    }
    indexed.setColorTable(table);
    return indexed;
}

void paste(QImage &canvas, const QRect &rect, const QImage &pixels, const QPoint &origin)
{
    if (rect.isEmpty())
        return;
    const int width = rect.width();
    if (pixels.format() == QImage::Format_Indexed8) {
        // Every step of an idle movie goes through this loop, so it keeps the colours in an array
        // of its own: the compiler then knows no pixel written changes them, or the width, and
        // reads neither again for each pixel. An index past the table paints clear.
        std::array<quint32, 256> colours {};
        const QVector<QRgb> table = pixels.colorTable();
        std::copy_n(table.constBegin(), std::min(table.size(), 256), colours.begin());
        for (int y = 0; y < rect.height(); ++y) {
            const uchar *source = pixels.constScanLine(origin.y() + y) + origin.x();
            auto *target
                    = reinterpret_cast<quint32 *>(canvas.scanLine(rect.top() + y)) + rect.left();
            int x = 0;
            for (; x + 4 <= width; x += 4) {
                target[x] = colours[source[x]];
                target[x + 1] = colours[source[x + 1]];
                target[x + 2] = colours[source[x + 2]];
                target[x + 3] = colours[source[x + 3]];
            }
            for (; x < width; ++x)
                target[x] = colours[source[x]];
        }
        return;
    }
    const size_t lineBytes = size_t(width) * sizeof(quint32);
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(reinterpret_cast<quint32 *>(canvas.scanLine(rect.top() + y)) + rect.left(),
                    reinterpret_cast<const quint32 *>(pixels.constScanLine(origin.y() + y))
                            + origin.x(),
                    lineBytes);
}

} // namespace framepath
