#include "character/frame_store.h"

#include "support/banded_region.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr QImage::Format canvasFormat = QImage::Format_ARGB32_Premultiplied;

// A frame as Qt's GIF reader gives it (ARGB32, or RGB32 where the file has no transparent colour)
// in the canvases' format, converted here rather than by QImage::convertToFormat: Qt splits the
// conversion of an image this large over its thread pool, whose threads, woken for each frame
// decoded, then linger for half a minute and end, which costs more than the conversion.
QImage inCanvasFormat(const QImage &image)
{
    switch (image.format()) {
    case canvasFormat:
        return image;
    case QImage::Format_RGB32: {
        // Stored as 0xffRRGGBB: already premultiplied.
        QImage converted = image.copy();
        converted.reinterpretAsFormat(canvasFormat);
        return converted;
    }
    case QImage::Format_ARGB32: {
        QImage converted(image.size(), canvasFormat);
        if (converted.isNull())
            return converted;
        for (int y = 0; y < image.height(); ++y) {
            const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            auto *target = reinterpret_cast<QRgb *>(converted.scanLine(y));
            // A GIF's pixels are clear or opaque.
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = source[x];
                const uint alpha = qAlpha(pixel);
                target[x] = alpha == 255 ? pixel : alpha == 0 ? 0u : qPremultiply(pixel);
            }
        }
        return converted;
    }
    default:
        return image.convertToFormat(canvasFormat);
    }
}

// A walk through this many stored frames costs less than copying a whole canvas first.
constexpr int longestWalk = 4;

// A frame after the first whose changed pixels are more than this share of the canvas is kept
// whole: composing it would cost about what copying the whole frame does.
constexpr double wholeFrameShare = 0.25;

// The canvases frames are composed on, shared by all stores. A canvas that only this list
// refers to is free; one that a movie's current pixmap still shares is kept as it is, so a
// frame that is still shown never changes under it. Only one movie plays at a time, so
// two canvases serve it: one shown, one being composed.
struct Canvas
{
    QImage image;
    const void *owner; // the store whose frame it holds
    int frame;
};

std::vector<Canvas> &canvases()
{
    static std::vector<Canvas> pool;
    return pool;
}

bool isFree(const Canvas &canvas)
{
    return canvas.image.isDetached();
}

// Gives back free canvases beyond one spare, keeping `inUse`.
void trimCanvases(const QImage &inUse)
{
    auto &pool = canvases();
    bool spareKept = false;
    for (auto it = pool.begin(); it != pool.end();) {
        const bool spare = isFree(*it) && it->image.constBits() != inUse.constBits();
        if (spare && spareKept) {
            it = pool.erase(it);
            continue;
        }
        spareKept = spareKept || spare;
        ++it;
    }
}

QHash<QString, std::weak_ptr<FrameStore>> &liveStores()
{
    static QHash<QString, std::weak_ptr<FrameStore>> stores;
    return stores;
}

QString storeKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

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

// Where two frames of one size differ: the pixels, as bands of runs that cover them (see
// bandLines), their bounds, and how many pixels differ. `before` may be null for an empty
// (clear) canvas.
struct FrameDifference
{
    QRegion pixels;
    QRect bounds;
    qint64 count = 0;
};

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

// The frame's pixels over `rect`, in indexed colour when they hold 256 colours or fewer.
QImage encodePatch(const QImage &frame, const QRect &rect)
{
    if (rect.isEmpty())
        return QImage();
    QImage indexed(rect.size(), QImage::Format_Indexed8);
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

// Copies pixels onto the canvas at `rect`, from `origin` in them.
void paste(QImage &canvas, const QRect &rect, const QImage &pixels, const QPoint &origin)
{
    if (rect.isEmpty())
        return;
    if (pixels.format() == QImage::Format_Indexed8) {
        const QVector<QRgb> table = pixels.colorTable();
        for (int y = 0; y < rect.height(); ++y) {
            const uchar *source = pixels.constScanLine(origin.y() + y) + origin.x();
            auto *target
                    = reinterpret_cast<quint32 *>(canvas.scanLine(rect.top() + y)) + rect.left();
            for (int x = 0; x < rect.width(); ++x)
                target[x] = table[source[x]];
        }
        return;
    }
    const size_t lineBytes = size_t(rect.width()) * sizeof(quint32);
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(reinterpret_cast<quint32 *>(canvas.scanLine(rect.top() + y)) + rect.left(),
                    reinterpret_cast<const quint32 *>(pixels.constScanLine(origin.y() + y))
                            + origin.x(),
                    lineBytes);
}

} // namespace

std::shared_ptr<FrameStore> FrameStore::forFile(const QString &path)
{
    const QString key = storeKey(path);
    if (std::shared_ptr<FrameStore> live = find(path))
        return live;
    auto store = std::make_shared<FrameStore>(path);
    liveStores().insert(key, store);
    return store;
}

std::shared_ptr<FrameStore> FrameStore::find(const QString &path)
{
    const std::shared_ptr<FrameStore> live = liveStores().value(storeKey(path)).lock();
    // A file written anew since is another movie.
    if (live && live->fileIsAsItWas())
        return live;
    return nullptr;
}

bool FrameStore::fileIsAsItWas() const
{
    const QFileInfo file(path);
    return file.lastModified() == modified && file.size() == fileSize;
}

FrameStore::FrameStore(const QString &path)
    : path(path)
{
    const QFileInfo file(path);
    modified = file.lastModified();
    fileSize = file.size();
}

void FrameStore::open()
{
    if (opened)
        return;
    opened = true;
    source = std::make_unique<QImageReader>(path, "gif");
    readable = source->canRead();
    if (!readable) {
        source.reset();
        return;
    }
}

void FrameStore::readCounts()
{
    // Qt's reader scans the whole file for these, so only when asked, or before it goes.
    open();
    if (countsRead || !source)
        return;
    countsRead = true;
    reportedImageCount = source->imageCount();
    reportedLoopCount = source->loopCount();
}

bool FrameStore::isReadable()
{
    open();
    return readable;
}

int FrameStore::imageCount()
{
    readCounts();
    return reportedImageCount;
}

int FrameStore::loopCount()
{
    readCounts();
    return reportedLoopCount;
}

FrameStore::~FrameStore()
{
    auto &pool = canvases();
    for (auto it = pool.begin(); it != pool.end();)
        it = it->owner == this ? pool.erase(it) : it + 1;
    const QString key = storeKey(path);
    if (liveStores().value(key).expired())
        liveStores().remove(key);
}

void FrameStore::pauseDecoding()
{
    readCounts();
    if (!source || frames.isEmpty())
        return;
    decodingPaused = true;
    source.reset();
    previous = QImage();
    first = QImage();
}

bool FrameStore::resumeDecoding()
{
    decodingPaused = false;
    // A file written anew since holds other frames: the movie keeps those decoded from the file
    // it was.
    if (!fileIsAsItWas()) {
        finishDecoding();
        return false;
    }
    source = std::make_unique<QImageReader>(path, "gif");
    for (int n = 0; n < frames.size(); ++n) {
        const QImage read = source->canRead() ? source->read() : QImage();
        if (read.isNull()) {
            finishDecoding();
            return false;
        }
        if (n == 0 || n == frames.size() - 1) {
            const QImage image = inCanvasFormat(read);
            if (n == 0)
                first = image;
            previous = image;
        }
    }
    return true;
}

bool FrameStore::decodeNextFrame()
{
    open();
    if (decodingPaused && !resumeDecoding())
        return false;
    if (!source)
        return false;
    if (!source->canRead()) {
        finishDecoding();
        return false;
    }
    const QImage read = source->read();
    if (read.isNull()) {
        lastFrameFails = true;
        finishDecoding();
        return false;
    }
    const QImage image = inCanvasFormat(read);
    StoredFrame frame;
    frame.size = image.size();
    frame.delay = source->nextImageDelay();
    // A frame of a new size starts from an empty canvas and covers all of it.
    const bool sameSize = !previous.isNull() && previous.size() == image.size();
    FrameDifference difference;
    if (sameSize || frames.isEmpty()) {
        difference = differenceBetween(sameSize ? previous : QImage(), image);
    } else {
        difference.pixels = image.rect();
        difference.bounds = image.rect();
    }
    frame.changed = difference.bounds;
    frame.changedPixels = difference.pixels;
    const qint64 canvasPixels = qint64(image.width()) * image.height();
    const bool changesMuch = !sameSize || difference.count > wholeFrameShare * canvasPixels;
    if (frames.isEmpty() || (!framesDropped && !changesMuch))
        frame.pixels = encodePatch(image, frame.changed);
    else if (!framesDropped)
        frame.whole = image;
    frames.append(frame);
    if (!framesDropped && keepLimit >= 0 && storedBytes() > keepLimit)
        dropFramesAfterFirst();
    if (frames.size() == 1)
        first = image;
    previous = image;
    return true;
}

void FrameStore::finishDecoding()
{
    readCounts();
    if (!frames.isEmpty() && !first.isNull() && previous.size() == first.size()) {
        wrapToFirst.size = first.size();
        const FrameDifference difference = differenceBetween(previous, first);
        wrapToFirst.changed = difference.bounds;
        wrapToFirst.changedPixels = difference.pixels;
        wrapToFirst.pixels = encodePatch(first, wrapToFirst.changed);
        wrapToFirst.delay = frames.first().delay;
    }
    source.reset();
    previous = QImage();
    first = QImage();
}

bool FrameStore::decodeUpTo(int n)
{
    while (frames.size() <= n && decodeNextFrame()) { }
    return n >= 0 && n < frames.size();
}

bool FrameStore::offersFrame(int n)
{
    // The next frame is asked of Qt's reader without decoding it: a movie is made valid by that
    // alone, long before its frames are needed.
    if (n > 0)
        decodeUpTo(n - 1);
    open();
    if (n < frames.size())
        return n >= 0;
    if (n > frames.size())
        return false;
    if (decodingPaused)
        resumeDecoding();
    return source ? source->canRead() : lastFrameFails;
}

int FrameStore::delayAfter(int n) const
{
    return n >= 0 && n < frames.size() ? frames[n].delay : 0;
}

void FrameStore::dropFramesAfterFirst()
{
    framesDropped = true;
    for (int n = 1; n < frames.size(); ++n) {
        frames[n].pixels = QImage();
        frames[n].whole = QImage();
    }
    auto &pool = canvases();
    for (auto it = pool.begin(); it != pool.end();)
        it = it->owner == this && it->frame > 0 ? pool.erase(it) : it + 1;
}

qint64 FrameStore::storedBytes() const
{
    qint64 bytes = wrapToFirst.pixels.sizeInBytes();
    for (const StoredFrame &frame : frames)
        bytes += frame.pixels.sizeInBytes() + frame.whole.sizeInBytes();
    return bytes;
}

const FrameStore::StoredFrame *FrameStore::stepInto(int n) const
{
    if (n > 0)
        return &frames[n];
    return wrapToFirst.size.isValid() ? &wrapToFirst : nullptr;
}

int FrameStore::stepsBetween(int from, int to) const
{
    const int count = frames.size();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return -1;
    int steps = 0;
    for (int at = from; at != to; ++steps) {
        at = (at + 1) % count;
        const StoredFrame *step = stepInto(at);
        if (!step || step->size != frames[from].size
            || (step->pixels.isNull() && step->whole.isNull() && !step->changed.isEmpty()))
            return -1;
    }
    return steps;
}

void FrameStore::walk(QImage &canvas, int from, int to) const
{
    const int count = frames.size();
    for (int at = from; at != to;) {
        at = (at + 1) % count;
        pasteFrame(canvas, *stepInto(at));
    }
}

void FrameStore::pasteFrame(QImage &canvas, const StoredFrame &frame)
{
    // A whole frame gives the same rectangle of itself.
    if (frame.whole.isNull())
        paste(canvas, frame.changed, frame.pixels, QPoint());
    else
        paste(canvas, frame.changed, frame.whole, frame.changed.topLeft());
}

QRegion FrameStore::changedBetween(int from, int to) const
{
    const int count = frames.size();
    if (to < 0 || to >= count)
        return QRegion();
    const QRect whole(QPoint(), frames[to].size);
    if (from < 0 || from >= count)
        return whole;
    // One step, as while the movie plays, shares the stored region.
    QRegion changed;
    for (int at = from; at != to;) {
        at = (at + 1) % count;
        const StoredFrame *step = stepInto(at);
        if (!step || step->size != frames[to].size)
            return whole;
        changed += step->changedPixels;
    }
    return changed;
}

QImage FrameStore::composeFromEmpty(int n) const
{
    QImage canvas(frames[n].size, canvasFormat);
    canvas.fill(0);
    // From the first frame of this size on: a frame that changes the size covers all of it.
    int start = n;
    while (start > 0 && frames[start - 1].size == frames[n].size)
        --start;
    for (int k = start; k <= n; ++k)
        pasteFrame(canvas, frames[k]);
    return canvas;
}

QImage FrameStore::readAgainFromFile(int n)
{
    if (!again || againNext > n) {
        again = std::make_unique<QImageReader>(path, "gif");
        againNext = 0;
    }
    QImage image;
    while (againNext <= n) {
        image = again->read();
        ++againNext;
        if (image.isNull())
            break;
    }
    // A new reader starts the next loop; none is held between loops.
    if (n == frames.size() - 1 || image.isNull())
        again.reset();
    return inCanvasFormat(image);
}

QImage FrameStore::frame(int n)
{
    if (!decodeUpTo(n))
        return QImage();
    if (framesDropped && n > 0)
        return readAgainFromFile(n);
    if (!frames[n].whole.isNull())
        return frames[n].whole;
    auto &pool = canvases();
    // A free canvas of this movie a few frames behind takes only the changed rectangles.
    Canvas *reused = nullptr;
    int fewestSteps = INT_MAX;
    Canvas *nearest = nullptr; // one still shown, to copy from
    int nearestSteps = INT_MAX;
    for (Canvas &canvas : pool) {
        if (canvas.owner != this)
            continue;
        const int steps = stepsBetween(canvas.frame, n);
        if (steps < 0 || steps > longestWalk)
            continue;
        if (isFree(canvas) && steps < fewestSteps) {
            reused = &canvas;
            fewestSteps = steps;
        } else if (!isFree(canvas) && steps < nearestSteps) {
            nearest = &canvas;
            nearestSteps = steps;
        }
    }
    if (reused) {
        walk(reused->image, reused->frame, n);
        reused->frame = n;
        const QImage composed = reused->image;
        trimCanvases(composed);
        return composed;
    }
    Canvas *spare = nullptr;
    for (Canvas &canvas : pool) {
        if (isFree(canvas) && canvas.image.size() == frames[n].size) {
            spare = &canvas;
            break;
        }
    }
    if (nearest && spare) {
        std::memcpy(spare->image.bits(), nearest->image.constBits(),
                    size_t(nearest->image.sizeInBytes()));
        walk(spare->image, nearest->frame, n);
    } else if (nearest) {
        QImage copy = nearest->image.copy();
        walk(copy, nearest->frame, n);
        pool.push_back({copy, this, n});
        spare = &pool.back();
    } else if (spare) {
        spare->image = composeFromEmpty(n);
    } else {
        pool.push_back({composeFromEmpty(n), this, n});
        spare = &pool.back();
    }
    spare->owner = this;
    spare->frame = n;
    const QImage composed = spare->image;
    trimCanvases(composed);
    return composed;
}
