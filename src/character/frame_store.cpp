#include "character/frame_store.h"

#include "support/banded_region.h"

#include "support/log_categories.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The stores and their canvases are the GUI thread's: movies read them from its event loop.
void assertGuiThread()
{
    Q_ASSERT_X(!QCoreApplication::instance()
                       || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "FrameStore", "used outside the GUI thread");
}

// The canvas Qt's GIF reader decodes every frame into, from the file's first bytes: the logical
// screen, or where the screen says 0, the first image's right and bottom edges (as its decoder
// does; it believes every other screen size a GIF can hold). Invalid where the bytes end before
// that is known.
QSize gifCanvasSize(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = bytes.size();
    const auto word = [&](int at) { return at + 1 < size ? data[at] | data[at + 1] << 8 : -1; };
    if (size < 13 || !bytes.startsWith("GIF"))
        return QSize();
    int width = word(6), height = word(8);
    if (width > 0 && height > 0)
        return QSize(width, height);
    int at = 13;
    if (data[10] & 0x80)
        at += 3 << ((data[10] & 7) + 1);
    while (at < size) {
        const int introducer = data[at];
        if (introducer == 0x2c) {
            const int left = word(at + 1), top = word(at + 3);
            const int frameWidth = word(at + 5), frameHeight = word(at + 7);
            if (frameHeight < 0)
                return QSize();
            return QSize(width > 0 ? width : left + frameWidth,
                         height > 0 ? height : top + frameHeight);
        }
        if (introducer != 0x21 || at + 2 >= size)
            return QSize();
        // An extension: its label, then sub-blocks up to an empty one.
        at += 2;
        while (at < size && data[at] != 0)
            at += data[at] + 1;
        ++at;
    }
    return QSize();
}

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
        if (!converted.isNull())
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
    assertGuiThread();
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

// Gives up the canvases of a store that hold its frames from `fromFrame` on.
void forgetCanvasesOf(const void *owner, int fromFrame)
{
    auto &pool = canvases();
    for (auto it = pool.begin(); it != pool.end();)
        it = it->owner == owner && it->frame >= fromFrame ? pool.erase(it) : it + 1;
}

QHash<QString, std::weak_ptr<FrameStore>> &liveStores()
{
    assertGuiThread();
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

// The frame's pixels over `rect`, in indexed colour when they hold 256 colours or fewer; a null
// image for a rectangle that is not empty where the patch cannot be allocated.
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

// Qt's GIF reader over a file's bytes, read whole beforehand: the file itself is closed by then.
class BufferedGif
{
public:
    explicit BufferedGif(const QByteArray &bytes)
    {
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        reader.setDevice(&device);
        reader.setFormat("gif");
    }
    QBuffer device;
    QImageReader reader;
};

qint64 KeepBudget::keptBytes() const
{
    qint64 kept = 0;
    for (const FrameStore *member : members)
        kept += member->storedBytes();
    return kept;
}

qint64 KeepBudget::roomFor(const FrameStore *store) const
{
    return qMax<qint64>(bytes - (keptBytes() - store->storedBytes()), 0);
}

std::shared_ptr<FrameStore> FrameStore::forFile(const QString &path)
{
    assertGuiThread();
    const QString key = storeKey(path);
    if (std::shared_ptr<FrameStore> live = find(path))
        return live;
    auto store = std::make_shared<FrameStore>(path);
    liveStores().insert(key, store);
    return store;
}

std::shared_ptr<FrameStore> FrameStore::find(const QString &path)
{
    assertGuiThread();
    const std::shared_ptr<FrameStore> live = liveStores().value(storeKey(path)).lock();
    // A file written anew since is another movie.
    if (live && live->fileIsAsItWas())
        return live;
    return nullptr;
}

bool FrameStore::fileIsAsItWas() const
{
    return regularFileStamp(path) == stamp;
}

FrameStore::FrameStore(const QString &path)
    : path(path)
    , stamp(regularFileStamp(path))
{
}

void FrameStore::open()
{
    if (decoding != Decoding::NotOpened)
        return;
    const RegularFileContents file = readRegularFile(path, largestFileBytes);
    stamp = file.stamp;
    if (!file.isRead()) {
        becomeUnreadable(file.failure);
        return;
    }
    const QSize canvas = gifCanvasSize(file.bytes);
    if (qint64(canvas.width()) * canvas.height() > largestCanvasPixels) {
        becomeUnreadable(QStringLiteral("its canvas of %1x%2 is larger than %3 pixels")
                                 .arg(canvas.width())
                                 .arg(canvas.height())
                                 .arg(largestCanvasPixels));
        return;
    }
    source = std::make_unique<BufferedGif>(file.bytes);
    if (!source->reader.canRead()) {
        becomeUnreadable(QStringLiteral("it is no GIF"));
        return;
    }
    // The counts are read now, so the bytes can go until a frame is asked for: a movie that is
    // not shown holds nothing of its file.
    decoding = Decoding::Running;
    readCounts();
    decoding = Decoding::Paused;
    source.reset();
}

void FrameStore::becomeUnreadable(const QString &why)
{
    qCDebug(tavelinMovie).noquote() << "cannot read the movie" << path << "-" << why;
    forgetFrames();
    decoding = Decoding::Unreadable;
}

void FrameStore::forgetFrames()
{
    frames.clear();
    wrapToFirst = StoredFrame();
    source.reset();
    again.reset();
    previous = QImage();
    first = QImage();
    forgetCanvasesOf(this, 0);
}

void FrameStore::startAgainFromNewFile()
{
    qCDebug(tavelinMovie).noquote() << "the movie" << path << "starts again from its new file";
    forgetFrames();
    decoding = Decoding::NotOpened;
    countsRead = false;
    reportedImageCount = 0;
    reportedLoopCount = 0;
    lastFrameFails = false;
    framesDropped = false;
    changesForgotten = true;
    stamp = regularFileStamp(path);
}

std::unique_ptr<BufferedGif> FrameStore::readFileAgain()
{
    const RegularFileContents file = readRegularFile(path, largestFileBytes);
    if (!file.isRead() || file.stamp != stamp) {
        startAgainFromNewFile();
        return nullptr;
    }
    return std::make_unique<BufferedGif>(file.bytes);
}

void FrameStore::readCounts()
{
    // Qt's reader scans the whole file for these, once.
    open();
    if (countsRead || !source)
        return;
    countsRead = true;
    reportedImageCount = source->reader.imageCount();
    reportedLoopCount = source->reader.loopCount();
}

bool FrameStore::isReadable()
{
    open();
    return decoding != Decoding::Unreadable;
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
    forgetCanvasesOf(this, 0);
    if (budget)
        budget->members.erase(std::remove(budget->members.begin(), budget->members.end(), this),
                              budget->members.end());
    const QString key = storeKey(path);
    if (liveStores().value(key).expired())
        liveStores().remove(key);
}

void FrameStore::setKeepBudget(std::shared_ptr<KeepBudget> newBudget)
{
    if (budget)
        budget->members.erase(std::remove(budget->members.begin(), budget->members.end(), this),
                              budget->members.end());
    budget = std::move(newBudget);
    if (budget)
        budget->members.push_back(this);
}

bool FrameStore::keepsOverBudget() const
{
    return budget && !framesDropped && storedBytes() > budget->roomFor(this);
}

void FrameStore::pauseDecoding()
{
    if (decoding != Decoding::Running || frames.isEmpty())
        return;
    decoding = Decoding::Paused;
    source.reset();
    previous = QImage();
    first = QImage();
}

bool FrameStore::resumeDecoding()
{
    // A file written anew since holds other frames: the store starts again from the new one.
    source = readFileAgain();
    if (!source)
        return false;
    decoding = Decoding::Running;
    for (int n = 0; n < frames.size(); ++n) {
        const QImage read = source->reader.canRead() ? source->reader.read() : QImage();
        if (read.isNull()) {
            finishDecoding();
            return false;
        }
        if (n == 0 || n == frames.size() - 1) {
            const QImage image = inCanvasFormat(read);
            if (image.isNull()) {
                becomeUnreadable(QStringLiteral("a frame cannot be allocated"));
                return false;
            }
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
    if (decoding == Decoding::Paused && !resumeDecoding())
        return decoding == Decoding::NotOpened && decodeNextFrame();
    if (decoding != Decoding::Running)
        return false;
    QImageReader &reader = source->reader;
    if (!reader.canRead()) {
        finishDecoding();
        return false;
    }
    const QImage read = reader.read();
    if (read.isNull()) {
        lastFrameFails = true;
        finishDecoding();
        return false;
    }
    const QImage image = inCanvasFormat(read);
    if (image.isNull()) {
        becomeUnreadable(QStringLiteral("a frame cannot be allocated"));
        return false;
    }
    StoredFrame frame;
    frame.size = image.size();
    frame.delay = reader.nextImageDelay();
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
    if (frames.isEmpty() || (!framesDropped && !changesMuch)) {
        frame.pixels = encodePatch(image, frame.changed);
        if (frame.pixels.isNull() && !frame.changed.isEmpty()) {
            becomeUnreadable(QStringLiteral("a frame cannot be allocated"));
            return false;
        }
    } else if (!framesDropped) {
        frame.whole = image;
    }
    frames.append(frame);
    if (keepsOverBudget())
        dropFramesAfterFirst();
    if (frames.size() == 1)
        first = image;
    previous = image;
    return true;
}

void FrameStore::finishDecoding()
{
    readCounts();
    // A store whose frames after the first were given up composes no frame from the last one, but
    // still says what changes going round the loop.
    if (!frames.isEmpty() && !first.isNull() && previous.size() == first.size()) {
        wrapToFirst.size = first.size();
        const FrameDifference difference = differenceBetween(previous, first);
        wrapToFirst.changed = difference.bounds;
        wrapToFirst.changedPixels = difference.pixels;
        if (!framesDropped)
            wrapToFirst.pixels = encodePatch(first, wrapToFirst.changed);
        wrapToFirst.delay = frames.first().delay;
        if (!framesDropped && wrapToFirst.pixels.isNull() && !wrapToFirst.changed.isEmpty()) {
            becomeUnreadable(QStringLiteral("a frame cannot be allocated"));
            return;
        }
    }
    decoding = Decoding::Complete;
    source.reset();
    previous = QImage();
    first = QImage();
    if (keepsOverBudget())
        dropFramesAfterFirst();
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
    if (n < 0 || n > frames.size())
        return false;
    // Qt's reader offered the first frame when the file was checked.
    if (n == 0 && frames.isEmpty() && decoding == Decoding::Paused)
        return true;
    const bool fileAsItWas = n < frames.size() ? prepareReadingAgain(n)
                                               : decoding != Decoding::Paused || resumeDecoding();
    // A store that found its file written anew asks the new file.
    if (!fileAsItWas)
        return decoding == Decoding::NotOpened && offersFrame(n);
    if (n < frames.size())
        return true;
    if (decoding != Decoding::Running)
        return lastFrameFails;
    // A movie that plays to its end finishes its decoding there.
    if (source->reader.canRead())
        return true;
    finishDecoding();
    return false;
}

bool FrameStore::prepareReadingAgain(int n)
{
    if (!framesDropped || n == 0 || (again && againNext <= n))
        return true;
    // Each loop reads the file anew, and only the file the frames came from.
    again = readFileAgain();
    againNext = 0;
    return again != nullptr;
}

int FrameStore::delayAfter(int n) const
{
    return n >= 0 && n < frames.size() ? frames[n].delay : 0;
}

void FrameStore::dropFramesAfterFirst()
{
    framesDropped = true;
    wrapToFirst.pixels = QImage();
    for (int n = 1; n < frames.size(); ++n) {
        frames[n].pixels = QImage();
        frames[n].whole = QImage();
    }
    forgetCanvasesOf(this, 1);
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
    if (from < 0 || from >= count || std::exchange(changesForgotten, false))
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
    if (canvas.isNull())
        return canvas;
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
    if (!prepareReadingAgain(n))
        return decoding == Decoding::NotOpened ? frame(n) : QImage();
    QImage image;
    while (againNext <= n) {
        image = again->reader.read();
        ++againNext;
        if (image.isNull())
            break;
    }
    // A new reading of the file starts the next loop; none is held between loops.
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
        if (copy.isNull())
            return copy;
        walk(copy, nearest->frame, n);
        pool.push_back({copy, this, n});
        spare = &pool.back();
    } else {
        QImage composed = composeFromEmpty(n);
        if (composed.isNull())
            return composed;
        if (spare)
            spare->image = composed;
        else
            spare = &pool.emplace_back(Canvas {composed, this, n});
    }
    spare->owner = this;
    spare->frame = n;
    const QImage composed = spare->image;
    trimCanvases(composed);
    return composed;
}
