#include "character/frame_store.h"

#include "character/canvas_pool.h"
#include "character/decoded_frame.h"
#include "character/frame_patch.h"
#include "character/keep_budget.h"
#include "support/gui_thread.h"
#include "support/log_categories.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace framepath;

namespace {

// A walk through this many stored frames costs less than copying a whole canvas first.
constexpr int longestWalk = 4;

// A frame after the first whose changed pixels are more than this share of the canvas is kept
// whole: composing it would cost about what copying the whole frame does.
constexpr double wholeFrameShare = 0.25;

QHash<QString, std::weak_ptr<FrameStore>> &liveStores()
{
    assertGuiThread("the frame stores");
    static QHash<QString, std::weak_ptr<FrameStore>> stores;
    return stores;
}

QString storeKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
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

std::shared_ptr<FrameStore> FrameStore::forFile(const QString &path)
{
    assertGuiThread("the frame stores");
    const QString key = storeKey(path);
    if (std::shared_ptr<FrameStore> live = find(path))
        return live;
    auto store = std::make_shared<FrameStore>(path);
    liveStores().insert(key, store);
    return store;
}

std::shared_ptr<FrameStore> FrameStore::find(const QString &path)
{
    assertGuiThread("the frame stores");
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
    // Only bytes with a GIF's signature reach Qt's reader: asked whether it can read 4 KB of
    // random bytes, it decoded them as a canvas of 6870x28110 (751 MiB) before it said no.
    if (!hasGifSignature(file.bytes)) {
        becomeUnreadable(QStringLiteral("it is no GIF"));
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
    putReadingAside();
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
        budget->leave(this);
    const QString key = storeKey(path);
    if (liveStores().value(key).expired())
        liveStores().remove(key);
}

void FrameStore::setKeepBudget(std::shared_ptr<KeepBudget> newBudget, KeepBudget::Claim claim)
{
    if (budget)
        budget->leave(this);
    budget = std::move(newBudget);
    if (budget) {
        budget->join(this, claim);
        budget->settleAfterGrowthOf(this);
    }
}

void FrameStore::settleBudget()
{
    if (budget && !framesDropped)
        budget->settleAfterGrowthOf(this);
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
    settleBudget();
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
    settleBudget();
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

void FrameStore::putReadingAside()
{
    again.reset();
    readAgainLast = QImage();
    readAgainLastFrame = -1;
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

QSize FrameStore::frameSize(int n)
{
    return decodeUpTo(n) ? frames[n].size : QSize();
}

bool FrameStore::keepsStepsBetween(int from, int to) const
{
    const int steps = stepsBetween(from, to);
    return steps >= 0 && steps <= longestWalk;
}

QRegion FrameStore::stepRectangles(int from, int to) const
{
    QRegion rectangles;
    for (int at = from; at != to;) {
        at = (at + 1) % frames.size();
        rectangles += stepInto(at)->changed;
    }
    return rectangles;
}

void FrameStore::pasteSteps(QImage &target, const QPoint &frameAt, int from, int to,
                            const QRect &clip) const
{
    const QRect within = clip & target.rect();
    for (int at = from; at != to;) {
        at = (at + 1) % frames.size();
        const StoredFrame &step = *stepInto(at);
        const QRect placed = step.changed.translated(frameAt);
        const QRect rect = placed & within;
        if (rect.isEmpty())
            continue;
        // A whole frame gives the same rectangle of itself, a patch its own pixels from (0, 0).
        const QPoint inFrame = rect.topLeft() - frameAt;
        if (step.whole.isNull())
            paste(target, rect, step.pixels, inFrame - step.changed.topLeft());
        else
            paste(target, rect, step.whole, inFrame);
    }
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
    // Asked again, it would be read from the file's start up to it once more.
    if (n == readAgainLastFrame)
        return readAgainLast;
    if (!prepareReadingAgain(n))
        return decoding == Decoding::NotOpened ? frame(n) : QImage();
    QImage image;
    while (againNext <= n) {
        image = again->reader.read();
        ++againNext;
        ++readAgainCount;
        if (image.isNull())
            break;
    }
    // A new reading of the file starts the next loop; none is held between loops.
    if (n == frames.size() - 1 || image.isNull())
        again.reset();
    readAgainLast = inCanvasFormat(image);
    readAgainLastFrame = readAgainLast.isNull() ? -1 : n;
    return readAgainLast;
}

QImage FrameStore::frame(int n)
{
    if (!decodeUpTo(n))
        return QImage();
    if (framesDropped && n > 0) {
        // The frame just decoded, as a movie asks for it in its first play, is still at hand:
        // reading the file again would decode every frame up to it once more.
        if (decoding == Decoding::Running && n == frames.size() - 1 && !previous.isNull())
            return previous;
        return readAgainFromFile(n);
    }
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
        if (canvas.isFree() && steps < fewestSteps) {
            reused = &canvas;
            fewestSteps = steps;
        } else if (!canvas.isFree() && steps < nearestSteps) {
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
        if (canvas.isFree() && canvas.image.size() == frames[n].size) {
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
