#include "gif_writer.h"

#include <gif_lib.h>

#include <QFile>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace assetkit {
namespace {

constexpr int transparentIndex = 255;
constexpr int maxColours = 255;

bool isPainted(QRgb pixel)
{
    return qAlpha(pixel) >= 128;
}

// Colours are binned at 5 bits a channel for the palette search.
int binOf(QRgb pixel)
{
    return ((qRed(pixel) >> 3) << 10) | ((qGreen(pixel) >> 3) << 5) | (qBlue(pixel) >> 3);
}

struct Box
{
    std::vector<std::pair<int, uint64_t>> bins; // bin, pixel count
};

// Median cut over the 5-bit histogram of every painted pixel of every frame.
std::vector<QRgb> buildPalette(const std::vector<QImage> &images)
{
    // Per bin: how many pixels fall in it and the sums of their real channels, so a palette
    // entry is the true mean of its colours (a flat colour comes out exact).
    std::vector<uint64_t> histogram(1 << 15, 0);
    std::vector<std::array<uint64_t, 3>> sums(1 << 15, {0, 0, 0});
    for (const QImage &image : images) {
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (!isPainted(line[x]))
                    continue;
                const int bin = binOf(line[x]);
                ++histogram[bin];
                sums[bin][0] += uint64_t(qRed(line[x]));
                sums[bin][1] += uint64_t(qGreen(line[x]));
                sums[bin][2] += uint64_t(qBlue(line[x]));
            }
        }
    }
    std::vector<Box> boxes(1);
    for (int bin = 0; bin < (1 << 15); ++bin) {
        if (histogram[bin] != 0)
            boxes[0].bins.emplace_back(bin, histogram[bin]);
    }
    if (boxes[0].bins.empty())
        return {qRgb(0, 0, 0)};

    auto channel = [](int bin, int which) { return (bin >> (10 - 5 * which)) & 31; };
    while (int(boxes.size()) < maxColours) {
        // Split the box with the widest channel range that still holds more than one bin.
        int best = -1, bestRange = 0, bestChannel = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].bins.size() < 2)
                continue;
            for (int c = 0; c < 3; ++c) {
                auto [lo, hi] = std::minmax_element(
                        boxes[i].bins.begin(), boxes[i].bins.end(), [&](auto &a, auto &b) {
                            return channel(a.first, c) < channel(b.first, c);
                        });
                const int range = channel(hi->first, c) - channel(lo->first, c);
                if (range > bestRange) {
                    best = i;
                    bestRange = range;
                    bestChannel = c;
                }
            }
        }
        if (best < 0)
            break;
        auto &bins = boxes[best].bins;
        std::sort(bins.begin(), bins.end(), [&](auto &a, auto &b) {
            return channel(a.first, bestChannel) < channel(b.first, bestChannel)
                    || (channel(a.first, bestChannel) == channel(b.first, bestChannel)
                        && a.first < b.first);
        });
        uint64_t total = 0;
        for (auto &entry : bins)
            total += entry.second;
        uint64_t running = 0;
        size_t split = 1;
        for (size_t i = 0; i + 1 < bins.size(); ++i) {
            running += bins[i].second;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        Box upper;
        upper.bins.assign(bins.begin() + split, bins.end());
        bins.resize(split);
        boxes.push_back(std::move(upper));
    }

    std::vector<QRgb> palette;
    for (const Box &box : boxes) {
        uint64_t r = 0, g = 0, b = 0, n = 0;
        for (auto &[bin, count] : box.bins) {
            r += sums[bin][0];
            g += sums[bin][1];
            b += sums[bin][2];
            n += count;
        }
        palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
    }
    return palette;
}

class PaletteMapper
{
public:
    explicit PaletteMapper(std::vector<QRgb> palette)
        : m_palette(std::move(palette))
    {
        m_cache.fill(-1);
    }

    int indexOf(QRgb pixel)
    {
        if (!isPainted(pixel))
            return transparentIndex;
        int &cached = m_cache[binOf(pixel)];
        if (cached < 0) {
            int best = 0;
            long bestDistance = -1;
            for (int i = 0; i < int(m_palette.size()); ++i) {
                const long dr = qRed(pixel) - qRed(m_palette[i]);
                const long dg = qGreen(pixel) - qGreen(m_palette[i]);
                const long db = qBlue(pixel) - qBlue(m_palette[i]);
                const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (bestDistance < 0 || distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            cached = best;
        }
        return cached;
    }

    const std::vector<QRgb> &palette() const { return m_palette; }

private:
    std::vector<QRgb> m_palette;
    std::array<int, 1 << 15> m_cache;
};

// What each frame stores: its rectangle, and whether the canvas under it is cleared afterwards.
// A pixel that must turn transparent can only be cleared by the disposal of the frame before,
// which clears that frame's whole rectangle; the next frame then repaints what is painted in it.
// Clearing is the one thing that makes a frame bigger than what changed, so animations whose
// moving parts pause now and then keep their frames small.
struct FramePlan
{
    QRect rect;
    bool restoreBackground = false;
};

QRect boundingRectWhere(int width, const QRect &within, const std::function<bool(size_t)> &test)
{
    int left = within.right() + 1, top = within.bottom() + 1, right = -1, bottom = -1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (!test(size_t(y) * width + x))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

std::vector<FramePlan> planFrames(const std::vector<std::vector<int>> &indexed, int width,
                                  int height)
{
    const int count = int(indexed.size());
    const QRect canvas(0, 0, width, height);
    std::vector<FramePlan> plans(static_cast<size_t>(count));
    plans[0].rect = canvas;
    for (int k = 0; k < count; ++k) {
        const std::vector<int> &now = indexed[size_t(k)];
        if (k > 0) {
            const std::vector<int> &before = indexed[size_t(k - 1)];
            QRect rect = boundingRectWhere(width, canvas,
                                           [&](size_t p) { return before[p] != now[p]; });
            if (plans[size_t(k - 1)].restoreBackground)
                rect |= boundingRectWhere(width, plans[size_t(k - 1)].rect,
                                          [&](size_t p) { return now[p] != transparentIndex; });
            plans[size_t(k)].rect = rect;
        }
        if (count > 1) {
            // Painted now, clear in the next frame (the first one, on the loop back).
            const std::vector<int> &next = indexed[size_t((k + 1) % count)];
            const QRect cleared = boundingRectWhere(width, canvas, [&](size_t p) {
                return now[p] != transparentIndex && next[p] == transparentIndex;
            });
            if (!cleared.isEmpty()) {
                plans[size_t(k)].restoreBackground = true;
                plans[size_t(k)].rect |= cleared;
            }
        }
        // A frame that changes nothing still needs an image, one pixel that it leaves as it is.
        if (plans[size_t(k)].rect.isEmpty())
            plans[size_t(k)].rect = QRect(0, 0, 1, 1);
    }
    return plans;
}

QImage toArgb(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32 ? image
                                                   : image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

bool writeGif(const QString &path, const QVector<GifFrame> &frames, QString *error, GifStats *stats)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (frames.isEmpty())
        return fail(QStringLiteral("no frames"));
    std::vector<QImage> images;
    for (const GifFrame &frame : frames)
        images.push_back(toArgb(frame.image));
    const int width = images[0].width();
    const int height = images[0].height();
    for (const QImage &image : images) {
        if (image.size() != images[0].size())
            return fail(QStringLiteral("frames differ in size"));
    }

    PaletteMapper mapper(buildPalette(images));
    std::vector<std::vector<int>> indexed(images.size(), std::vector<int>(size_t(width) * height));
    for (size_t k = 0; k < images.size(); ++k) {
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(images[k].constScanLine(y));
            for (int x = 0; x < width; ++x)
                indexed[k][size_t(y) * width + x] = mapper.indexOf(line[x]);
        }
    }
    const std::vector<FramePlan> plans = planFrames(indexed, width, height);

    int gifError = 0;
    GifFileType *gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &gifError);
    if (!gif)
        return fail(QString::fromLatin1(GifErrorString(gifError)));
    std::unique_ptr<GifFileType, void (*)(GifFileType *)> closer(gif, [](GifFileType *file) {
        int ignored = 0;
        EGifCloseFile(file, &ignored);
    });
    // giflib creates the file readable by its owner alone; a movie is for everyone to read.
    QFile::setPermissions(
            path, QFile::permissions(path) | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    std::vector<GifColorType> colours(256, GifColorType {0, 0, 0});
    for (size_t i = 0; i < mapper.palette().size(); ++i) {
        const QRgb c = mapper.palette()[i];
        colours[i] = GifColorType {GifByteType(qRed(c)), GifByteType(qGreen(c)),
                                   GifByteType(qBlue(c))};
    }
    ColorMapObject *colourMap = GifMakeMapObject(256, colours.data());
    EGifSetGifVersion(gif, true);
    const bool screenOk
            = EGifPutScreenDesc(gif, width, height, 8, transparentIndex, colourMap) == GIF_OK;
    GifFreeMapObject(colourMap);
    if (!screenOk)
        return fail(QStringLiteral("cannot write the screen descriptor"));

    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(gif, sizeof netscape, netscape) != GIF_OK
        || EGifPutExtensionBlock(gif, sizeof loopForever, loopForever) != GIF_OK
        || EGifPutExtensionTrailer(gif) != GIF_OK)
        return fail(QStringLiteral("cannot write the loop extension"));

    // The canvas as a player holds it, so each block stores exactly what differs from it.
    std::vector<int> shown(size_t(width) * height, transparentIndex);
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (size_t k = 0; k < plans.size(); ++k) {
        const FramePlan &plan = plans[k];
        const std::vector<int> &target = indexed[k];
        const int delay = std::max(2, (frames[int(k)].delayMsec + 5) / 10);
        const GifByteType control[] = {GifByteType((plan.restoreBackground ? 2 : 1) << 2 | 1),
                                       GifByteType(delay & 0xff), GifByteType(delay >> 8),
                                       GifByteType(transparentIndex)};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) != GIF_OK)
            return fail(QStringLiteral("cannot write a frame's control block"));
        const QRect &r = plan.rect;
        if (EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), false, nullptr) != GIF_OK)
            return fail(QStringLiteral("cannot write a frame's descriptor"));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const size_t p = size_t(y) * width + x;
                int index = transparentIndex;
                if (shown[p] != target[p]) {
                    if (target[p] == transparentIndex)
                        return fail(QStringLiteral("internal error: a pixel left uncleared"));
                    index = target[p];
                    shown[p] = index;
                }
                row[size_t(x - r.left())] = GifPixelType(index);
            }
            if (EGifPutLine(gif, row.data(), r.width()) != GIF_OK)
                return fail(QStringLiteral("cannot write a frame's pixels"));
        }
        if (plan.restoreBackground) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill_n(shown.begin() + long(y) * width + r.left(), r.width(),
                            transparentIndex);
        }
    }
    if (stats) {
        stats->frameRects.clear();
        for (const FramePlan &plan : plans)
            stats->frameRects.append(plan.rect);
        stats->colours = int(mapper.palette().size());
    }
    return true;
}

} // namespace assetkit
