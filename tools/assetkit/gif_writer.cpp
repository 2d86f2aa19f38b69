#include "gif_writer.h"

#include <gif_lib.h>

#include <QFile>
#include <QRect>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace assetkit {
namespace {

// Palette entries take indices 0 to 254, so 255 can mean transparent without colliding with a
// colour.
constexpr int transparentIndex = 255;
constexpr int maxColours = 255;

// GIF has no partial opacity, so a pixel is either drawn or clear. The palette search and the
// index lookup share this test, which keeps the palette built from the same pixels that are later
// mapped to it.
bool isPainted(QRgb pixel)
{
    return qAlpha(pixel) >= 128;
}

// Colours are binned at 5 bits a channel for the palette search.
int binOf(QRgb pixel)
{
    // Red lands in bits 10 to 14, green in 5 to 9, blue in 0 to 4. The colour (255, 128, 8)
    // becomes 31, 16 and 1, so bin 31744 + 512 + 1 = 32257.
    return ((qRed(pixel) >> 3) << 10) | ((qGreen(pixel) >> 3) << 5) | (qBlue(pixel) >> 3);
}

struct Box
{
    // These bins share one palette entry. A bin sits in exactly one box, and a split leaves
    // neither side empty, so the final mean has pixels to divide by.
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
    // With nothing painted in the whole movie, one black entry keeps the palette from being empty.
    if (boxes[0].bins.empty())
        return {qRgb(0, 0, 0)};

    // Undoes binOf for one channel: 0 is red, 1 green, 2 blue, giving shifts of 10, 5 and 0.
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
                // The strict comparison settles ties for the earlier box and, within a box, for
                // red before green before blue, so the same input gives the same palette. Two
                // different bins differ in at least one channel, so a box holding several bins has
                // a range of at least 1.
                if (range > bestRange) {
                    best = i;
                    bestRange = range;
                    bestChannel = c;
                }
            }
        }
        // What is left are boxes of a single bin, so the movie has fewer bins in use than the
        // palette has room for.
        if (best < 0)
            break;
        auto &bins = boxes[best].bins;
        // The bin number breaks ties, which makes the order complete and the cut independent of
        // how the bins were arranged before.
        std::sort(bins.begin(), bins.end(), [&](auto &a, auto &b) {
            return channel(a.first, bestChannel) < channel(b.first, bestChannel)
                    || (channel(a.first, bestChannel) == channel(b.first, bestChannel)
                        && a.first < b.first);
        });
        uint64_t total = 0;
        for (auto &entry : bins)
            total += entry.second;
        // The cut falls where half of the pixels, not half of the bins, have been passed. Counts
        // 5, 1, 1 split after the first bin, since 5 * 2 >= 7. Counts 1, 1, 5 do not reach half
        // within the loop, which stops short of the last bin and leaves split at 2, so the upper
        // box still gets one bin.
        uint64_t running = 0;
        size_t split = 1;
        for (size_t i = 0; i + 1 < bins.size(); ++i) {
            running += bins[i].second;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        // The upper half is copied out before resize drops it. The push_back comes last because it
        // may reallocate boxes, after which the reference bins would dangle.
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
        // Adding n / 2 rounds to the nearest value instead of down: a sum of 5 over 2 pixels gives
        // (5 + 1) / 2 = 3.
        palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
    }
    return palette;
}

// Finds the nearest palette entry for a pixel and remembers the answer per 5-bit bin, so the
// palette is searched at most once for a bin. The first colour met in a bin decides for the others
// that share it, which makes the result depend on the order of the calls.
class PaletteMapper
{
public:
    explicit PaletteMapper(std::vector<QRgb> palette)
        : m_palette(std::move(palette))
    {
        // -1 marks a bin not looked up yet; real indices start at 0.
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
                // Squared distance with green weighted highest and blue lowest. A difference of 2
                // in green costs 16, the same in blue 8. On a tie the lower index stays.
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
    // Canvas coordinates. planFrames may widen it beyond the changed pixels to take in those that
    // the disposal has to clear.
    QRect rect;
    // Written as disposal 2 when set, otherwise as disposal 1, which leaves the frame on the
    // canvas.
    bool restoreBackground = false;
};

// Finds the smallest rectangle inside within that holds the pixels passing test. The test receives
// an index into the whole canvas (y * width + x), not one relative to within. If nothing passes,
// the result is a null QRect, which adds nothing when united with another rectangle.
QRect boundingRectWhere(int width, const QRect &within, const std::function<bool(size_t)> &test)
{
    // The bounds start inside out, so the first hit sets all four. A right edge still at -1 means
    // there was no hit, as x is not negative here.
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

// Chooses rectangle and disposal per frame from the index images, which must number at least one.
// Take a dot on a clear canvas that moves from x = 2 to x = 5 in row 0: frame 0 has to clear its
// rectangle, the whole canvas, because x = 2 turns transparent. Frame 1 then covers x = 2 to 5,
// the pixels that differ. If frame 0 is shown next on the loop back, frame 1 is marked for
// clearing too, for the sake of x = 5.
std::vector<FramePlan> planFrames(const std::vector<std::vector<int>> &indexed, int width,
                                  int height)
{
    const int count = int(indexed.size());
    const QRect canvas(0, 0, width, height);
    std::vector<FramePlan> plans(static_cast<size_t>(count));
    plans[0].rect = canvas;
    // Going forward matters: a frame reads the rectangle and disposal of the one before, which
    // must be final by then.
    for (int k = 0; k < count; ++k) {
        const std::vector<int> &now = indexed[size_t(k)];
        if (k > 0) {
            const std::vector<int> &before = indexed[size_t(k - 1)];
            QRect rect = boundingRectWhere(width, canvas,
                                           [&](size_t p) { return before[p] != now[p]; });
            // The disposal wiped that whole rectangle, so pixels painted in it now must be stored
            // again even if they are the same as in the frame before.
            if (plans[size_t(k - 1)].restoreBackground)
                rect |= boundingRectWhere(width, plans[size_t(k - 1)].rect,
                                          [&](size_t p) { return now[p] != transparentIndex; });
            plans[size_t(k)].rect = rect;
        }
        // A single frame has no successor to make room for, so it is left on the canvas.
        if (count > 1) {
            // Painted now, clear in the next frame (the first one, on the loop back).
            const std::vector<int> &next = indexed[size_t((k + 1) % count)];
            const QRect cleared = boundingRectWhere(width, canvas, [&](size_t p) {
                return now[p] != transparentIndex && next[p] == transparentIndex;
            });
            // The rectangle must take in the vanishing pixels, since the disposal clears nothing
            // outside it. They may lie outside what this frame changed.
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

// Scan lines are later read as QRgb, so other formats, premultiplied ones included, are converted
// to plain 32-bit ARGB first.
QImage toArgb(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32 ? image
                                                   : image.convertToFormat(QImage::Format_ARGB32);
}

// The order a frame's rows are stored in: top to bottom, or the four interlace passes (every
// eighth row from 0, every eighth from 4, every fourth from 2, every second from 1).
std::vector<int> storedRowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. In a low image a pass that
    // starts below the last row adds nothing.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    }
    return rows;
}

// GIF's LZW with no clear code before the first pixel: the stream starts with the dictionary in
// its initial state, which the format allows. Codes grow and the dictionary is cleared exactly
// where giflib's encoder does it, so only the leading clear code differs from what giflib writes.
std::vector<GifByteType> lzwWithoutLeadingClear(const std::vector<GifPixelType> &pixels,
                                                int minCodeSize)
{
    // With a minimum code size of 2, pixels are codes 0 to 3, clear is 4, end is 5, and the first
    // dictionary entry is 6, written 3 bits wide at first.
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    constexpr int lastCode = 4095;
    std::vector<GifByteType> bytes;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    int width = minCodeSize + 1;
    int nextCode = endCode + 1;
    // Packs codes lowest bit first. Fewer than 8 bits stay behind after a call, so with a 12-bit
    // code at most 19 of the 32 are in use. The width grows after the code is written, and the
    // caller adds its dictionary entry after that, which keeps the encoder in step with a decoder
    // that learns each entry one code later.
    auto put = [&](int code) {
        bitBuffer |= uint32_t(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            bytes.push_back(GifByteType(bitBuffer & 0xff));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
        if (nextCode >= (1 << width) && width < 12)
            ++width;
    };
    std::unordered_map<uint32_t, int> dictionary; // prefix code << 8 | pixel -> code
    // Pixels 1, 1, 1, 1 with a minimum code size of 2 come out as codes 1, 6, 1 and end code 5.
    // The first three take 3 bits; by then nextCode is 8, so the end code takes 4, and the 13 bits
    // fill the bytes 0x71 and 0x0A.
    if (!pixels.empty()) {
        int current = pixels[0];
        for (size_t i = 1; i < pixels.size(); ++i) {
            const uint32_t key = uint32_t(current) << 8 | pixels[i];
            const auto found = dictionary.find(key);
            if (found != dictionary.end()) {
                current = found->second;
                continue;
            }
            // The longest known string ends here. The pixel that did not fit starts the next
            // string, so it is not lost when the dictionary is cleared below.
            put(current);
            current = pixels[i];
            if (nextCode >= lastCode) {
                // The clear code still goes out at the old width; the reset must follow it,
                // because a decoder narrows its codes only after reading it.
                put(clearCode);
                dictionary.clear();
                nextCode = endCode + 1;
                width = minCodeSize + 1;
            } else {
                dictionary.emplace(key, nextCode++);
            }
        }
        put(current);
    }
    put(endCode);
    // The last partial byte is padded with zero bits at the top.
    if (bitCount > 0)
        bytes.push_back(GifByteType(bitBuffer & 0xff));
    return bytes;
}

// giflib writes through this into the file being saved.
int writeToSaveFile(GifFileType *gif, const GifByteType *bytes, int length)
{
    auto *file = static_cast<QSaveFile *>(gif->UserData);
    return int(file->write(reinterpret_cast<const char *>(bytes), length));
}

// The GIF format keeps sizes, positions and delays in 16 bits.
constexpr int largestField = 0xffff;

// Bits needed to number that many colours, at least 1: 2 gives 1, 5 gives 3, 256 gives 8.
int bitsFor(int colours)
{
    int bits = 1;
    while ((1 << bits) < colours)
        ++bits;
    return bits;
}

} // namespace

bool writeGif(const QString &path, const QVector<GifFrame> &frames, QString *error, GifStats *stats)
{
    return writeGif(path, frames, GifOptions(), error, stats);
}

bool writeGif(const QString &path, const QVector<GifFrame> &frames, const GifOptions &options,
              QString *error, GifStats *stats)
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
    if (width < 1 || height < 1 || width > largestField || height > largestField)
        return fail(QStringLiteral("a GIF's canvas is 1 to 65535 pixels a side, not %1x%2")
                            .arg(width)
                            .arg(height));
    std::vector<int> delays;
    for (const GifFrame &frame : frames) {
        const qint64 delay = (qMax(0, frame.delayMsec) + qint64(5)) / 10; // hundredths of a second
        if (delay > largestField)
            return fail(QStringLiteral("a GIF's delay is at most 65535 cs, not %1 ms")
                                .arg(frame.delayMsec));
        delays.push_back(options.allowZeroDelay ? int(delay) : std::max(2, int(delay)));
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
    if (options.loopCount && (*options.loopCount < 0 || *options.loopCount > 0xffff))
        return fail(QStringLiteral("a loop count runs from 0 to 65535"));
    for (int k = 0; k < frames.size(); ++k) {
        if (!frames[k].transparency && plans[size_t(k)].restoreBackground)
            return fail(QStringLiteral("frame %1 has no transparent colour, yet the frame after "
                                       "it makes some of its pixels transparent")
                                .arg(k));
    }

    // The file appears under its name only once all of it is written and closed; until then, and
    // after any failure, the name keeps what it held. Unbuffered, so a write the disk cannot take
    // fails as giflib makes it: Qt's flush of kept-back writes may let a short write pass.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    int gifError = 0;
    GifFileType *gif = EGifOpen(&file, writeToSaveFile, &gifError);
    if (!gif)
        return fail(QString::fromLatin1(GifErrorString(gifError)));
    std::unique_ptr<GifFileType, void (*)(GifFileType *)> closer(gif, [](GifFileType *open) {
        int ignored = 0;
        EGifCloseFile(open, &ignored);
    });

    std::vector<GifColorType> colours(256, GifColorType {0, 0, 0});
    for (size_t i = 0; i < mapper.palette().size(); ++i) {
        const QRgb c = mapper.palette()[i];
        colours[i] = GifColorType {GifByteType(qRed(c)), GifByteType(qGreen(c)),
                                   GifByteType(qBlue(c))};
    }
    EGifSetGifVersion(gif, true);
    bool screenOk = false;
    if (options.localColourTables) {
        screenOk = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;
    } else {
        ColorMapObject *colourMap = GifMakeMapObject(256, colours.data());
        screenOk = EGifPutScreenDesc(gif, width, height, 8, transparentIndex, colourMap) == GIF_OK;
        GifFreeMapObject(colourMap);
    }
    if (!screenOk)
        return fail(QStringLiteral("cannot write the screen descriptor"));

    if (options.loopCount) {
        const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[]
                = {1, GifByteType(*options.loopCount & 0xff), GifByteType(*options.loopCount >> 8)};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
            || EGifPutExtensionBlock(gif, sizeof netscape, netscape) != GIF_OK
            || EGifPutExtensionBlock(gif, sizeof loop, loop) != GIF_OK
            || EGifPutExtensionTrailer(gif) != GIF_OK)
            return fail(QStringLiteral("cannot write the loop extension"));
    }

    // The canvas as a player holds it, so each block stores exactly what differs from it.
    std::vector<int> shown(size_t(width) * height, transparentIndex);
    for (size_t k = 0; k < plans.size(); ++k) {
        const FramePlan &plan = plans[k];
        const std::vector<int> &target = indexed[k];
        const bool transparency = frames[int(k)].transparency;
        const QRect &r = plan.rect;

        // The frame's pixels as indices of the shared palette; transparentIndex leaves a pixel as
        // the canvas has it. Without a transparent colour every pixel is written.
        std::vector<int> stored;
        stored.reserve(size_t(r.width()) * r.height());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const size_t p = size_t(y) * width + x;
                int index = transparentIndex;
                if (!transparency) {
                    if (target[p] == transparentIndex)
                        return fail(QStringLiteral("frame %1 has no transparent colour but does "
                                                   "not paint all of its rectangle")
                                            .arg(k));
                    index = target[p];
                    shown[p] = index;
                } else if (shown[p] != target[p]) {
                    if (target[p] == transparentIndex)
                        return fail(QStringLiteral("internal error: a pixel left uncleared"));
                    index = target[p];
                    shown[p] = index;
                }
                stored.push_back(index);
            }
        }

        // A frame's own table holds the colours it stores, in the order they first appear, and
        // its transparent colour in the last entry.
        int storedTransparent = transparentIndex;
        std::unique_ptr<ColorMapObject, void (*)(ColorMapObject *)> localMap(nullptr,
                                                                             GifFreeMapObject);
        if (options.localColourTables) {
            std::vector<int> localOf(256, -1);
            std::vector<GifColorType> localColours;
            for (int &index : stored) {
                if (index == transparentIndex)
                    continue;
                if (localOf[size_t(index)] < 0) {
                    localOf[size_t(index)] = int(localColours.size());
                    localColours.push_back(colours[size_t(index)]);
                }
                index = localOf[size_t(index)];
            }
            const int needed = std::max(2, int(localColours.size()) + (transparency ? 1 : 0));
            const int size = 1 << bitsFor(needed);
            localColours.resize(size_t(size), GifColorType {0, 0, 0});
            storedTransparent = size - 1;
            for (int &index : stored) {
                if (index == transparentIndex)
                    index = storedTransparent;
            }
            localMap.reset(GifMakeMapObject(size, localColours.data()));
            if (!localMap)
                return fail(QStringLiteral("cannot make a frame's colour table"));
        }

        const int delay = delays[k];
        const GifByteType control[]
                = {GifByteType((plan.restoreBackground ? 2 : 1) << 2 | (transparency ? 1 : 0)),
                   GifByteType(delay & 0xff), GifByteType(delay >> 8),
                   GifByteType(transparency ? storedTransparent : 0)};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) != GIF_OK)
            return fail(QStringLiteral("cannot write a frame's control block"));
        if (EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), options.interlaced,
                             localMap.get())
            != GIF_OK)
            return fail(QStringLiteral("cannot write a frame's descriptor"));

        std::vector<GifPixelType> pixels;
        pixels.reserve(stored.size());
        for (const int y : storedRowOrder(r.height(), options.interlaced)) {
            for (int x = 0; x < r.width(); ++x)
                pixels.push_back(GifPixelType(stored[size_t(y) * r.width() + x]));
        }
        if (options.leadingClearCode) {
            for (int row = 0; row < r.height(); ++row) {
                if (EGifPutLine(gif, pixels.data() + size_t(row) * r.width(), r.width()) != GIF_OK)
                    return fail(QStringLiteral("cannot write a frame's pixels"));
            }
        } else {
            // giflib has written the code size with the descriptor; the codes go in as raw
            // sub-blocks of up to 255 bytes, then the empty block that ends them.
            const int minCodeSize = std::max(2, localMap ? localMap->BitsPerPixel : 8);
            const std::vector<GifByteType> codes = lzwWithoutLeadingClear(pixels, minCodeSize);
            GifByteType block[256];
            for (size_t at = 0; at < codes.size(); at += 255) {
                const size_t length = std::min<size_t>(255, codes.size() - at);
                block[0] = GifByteType(length);
                std::copy_n(codes.begin() + long(at), length, block + 1);
                if (EGifPutCodeNext(gif, block) != GIF_OK)
                    return fail(QStringLiteral("cannot write a frame's pixels"));
            }
            if (EGifPutCodeNext(gif, nullptr) != GIF_OK)
                return fail(QStringLiteral("cannot write a frame's pixels"));
        }
        if (plan.restoreBackground) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill_n(shown.begin() + long(y) * width + r.left(), r.width(),
                            transparentIndex);
        }
    }
    // The trailer goes out as giflib closes; a write that failed anywhere fails the commit.
    const int closed = EGifCloseFile(closer.release(), &gifError);
    if (closed != GIF_OK)
        return fail(QString::fromLatin1(GifErrorString(gifError)));
    if (!file.commit())
        return fail(QStringLiteral("cannot write the whole file (is the disk full?)"));
    // A movie is for everyone to read, whatever the temporary file was made with.
    QFile::setPermissions(
            path, QFile::permissions(path) | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (stats) {
        stats->frameRects.clear();
        for (const FramePlan &plan : plans)
            stats->frameRects.append(plan.rect);
        stats->colours = int(mapper.palette().size());
    }
    return true;
}

} // namespace assetkit
