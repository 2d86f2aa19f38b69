// The stage: paints the image label's frames into the window, step by step, and shapes the window
// after what shows.
#include "window/stage.h"

#include "character/decoded_frame.h"
#include "character/canvas_pool.h"
#include "character/frame_store.h"
#include "character/stored_gif_format.h"
#include "platform/backing_store_pixels.h"
#include "platform/free_memory.h"
#include "support/event_hook.h"
#include "support/log_categories.h"
#include "window/painted_shape.h"

#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <utility>
#include <vector>

namespace {

qint64 areaOf(const QRect &rect)
{
    return qint64(rect.width()) * rect.height();
}

bool isWhole(qreal ratio)
{
    return std::abs(ratio - std::round(ratio)) < 1e-9;
}

// The device pixels a logical rectangle touches at least in part, widened by `margin` on each side.
QRect deviceCover(const QRect &rect, qreal ratio, int margin)
{
    const int left = int(std::floor(rect.left() * ratio + 1e-9)) - margin;
    const int top = int(std::floor(rect.top() * ratio + 1e-9)) - margin;
    const int right = int(std::ceil((rect.right() + 1) * ratio - 1e-9)) + margin;
    const int bottom = int(std::ceil((rect.bottom() + 1) * ratio - 1e-9)) + margin;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The smallest step of logical pixels that is a whole number of device pixels at `ratio` (20 at
// 1.35), or 0 where none is small.
int wholeDeviceStep(qreal ratio)
{
    for (int step = 1; step <= 100; ++step) {
        if (isWhole(step * ratio))
            return step;
    }
    return 0;
}

// A region with every edge on logical coordinates that fall on whole device pixels, covering
// `region`, within `bounds`; `bounds` whole where the ratio has no small such step. Qt's own
// repaint clears and paints such a region alike, however it rounds.
QRegion alignedToWholeDevicePixels(const QRegion &region, qreal ratio, const QRect &bounds)
{
    const int step = wholeDeviceStep(ratio);
    if (step == 1)
        return region & bounds;
    if (step == 0)
        return region.isEmpty() ? QRegion() : QRegion(bounds);
    const auto down = [step](int value) {
        return value >= 0 ? value / step * step : -((-value + step - 1) / step * step);
    };
    QRegion aligned;
    for (const QRect &rect : mergedIntoBoxes(region)) {
        const QPoint topLeft(down(rect.left()), down(rect.top()));
        const QPoint end(down(rect.right() + step), down(rect.bottom() + step));
        aligned += QRect(topLeft, end - QPoint(1, 1));
    }
    return aligned & bounds;
}

} // namespace

QRegion mergedIntoBoxes(const QRegion &region, int slack)
{
    const qint64 allowance = qint64(slack) * slack;
    constexpr size_t mostBoxes = 16;
    std::vector<QRect> boxes;
    std::vector<qint64> covered; // the area of the rectangles each box took
    const auto takes = [&](size_t box, const QRect &rect, qint64 area) {
        return areaOf(boxes[box] | rect) <= covered[box] + area + allowance;
    };
    for (const QRect &rect : region) {
        const qint64 area = areaOf(rect);
        size_t chosen = boxes.size();
        for (size_t box = 0; box < boxes.size() && chosen == boxes.size(); ++box) {
            if (takes(box, rect, area))
                chosen = box;
        }
        // Too many boxes: the rectangle goes to the box it grows least.
        if (chosen == boxes.size() && boxes.size() >= mostBoxes) {
            qint64 leastGrowth = -1;
            for (size_t box = 0; box < boxes.size(); ++box) {
                const qint64 growth = areaOf(boxes[box] | rect) - areaOf(boxes[box]);
                if (leastGrowth < 0 || growth < leastGrowth) {
                    leastGrowth = growth;
                    chosen = box;
                }
            }
        }
        if (chosen == boxes.size()) {
            boxes.push_back(rect);
            covered.push_back(area);
        } else {
            boxes[chosen] |= rect;
            covered[chosen] += area;
        }
    }
    // Boxes that grew into each other, or that would cost little more as one, become one.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < boxes.size() && !merged; ++a) {
            for (size_t b = a + 1; b < boxes.size() && !merged; ++b) {
                if (!boxes[a].intersects(boxes[b]) && !takes(a, boxes[b], covered[b]))
                    continue;
                boxes[a] |= boxes[b];
                covered[a] += covered[b];
                boxes.erase(boxes.begin() + std::ptrdiff_t(b));
                covered.erase(covered.begin() + std::ptrdiff_t(b));
                merged = true;
            }
        }
    }
    QRegion merged;
    for (const QRect &box : boxes)
        merged += box;
    return merged;
}

DeviceRepaint deviceRepaint(const QRegion &changed, qreal ratio, const QRect &bounds)
{
    const QRegion boxes = mergedIntoBoxes(changed & bounds);
    DeviceRepaint repaint;
    if (isWhole(ratio)) {
        // Every edge falls on a whole device pixel: nothing to widen.
        repaint.logical = boxes;
        const int factor = int(std::round(ratio));
        for (const QRect &rect : boxes)
            repaint.device += QRect(rect.topLeft() * factor, rect.size() * factor);
        return repaint;
    }
    // Widened by a pixel, the logical boxes cover every device pixel the change touches, however
    // their edges are rounded; the device boxes then cover those of the logical ones, with a
    // pixel to spare for the rounding.
    QRegion logical;
    for (const QRect &rect : boxes)
        logical += rect.adjusted(-1, -1, 1, 1);
    repaint.logical = mergedIntoBoxes(logical & bounds);
    const QRect deviceBounds = deviceCover(bounds, ratio, 1);
    for (const QRect &rect : repaint.logical)
        repaint.device += deviceCover(rect, ratio, 1) & deviceBounds;
    return repaint;
}

Stage::Stage(QWidget *window, QLabel *label, const FrameStores &stores)
    : QObject(window)
    , window(window)
    , label(label)
    , stores(stores)
{
    label->installEventFilter(new EventHook(this, [this](QEvent *event) {
        return event->type() == QEvent::Paint && paintLabel(static_cast<QPaintEvent *>(event));
    }));
    stepPaintTimer = new QTimer(this);
    stepPaintTimer->setSingleShot(true);
    stepPaintTimer->setInterval(0);
    connect(stepPaintTimer, &QTimer::timeout, this, &Stage::paintPendingStep);
}

qreal Stage::devicePixelRatio() const
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->devicePixelRatio() : window->devicePixelRatioF();
}

QPoint Stage::frameDrawnAt(const QMovie *movie) const
{
    return movie ? frameRectInLabel(label, movie->frameRect().size()).topLeft() : QPoint();
}

QImage Stage::frameImage(QMovie *movie) const
{
    // A movie with a store holds a clear frame in place of its own: the store composes it.
    if (!movie)
        return QImage();
    stepsPastedSinceComposing = 0;
    const std::shared_ptr<FrameStore> store = stores.value(movie);
    const QImage composed = store ? store->frame(movie->currentFrameNumber()) : QImage();
    return composed.isNull() ? movie->currentImage() : composed;
}

bool Stage::paintLabel(QPaintEvent *event)
{
    QMovie *movie = label->movie();
    const QImage frame = frameImage(movie);
    // Where the window system lets the mouse through clear pixels by itself, a label whose frame
    // paints (almost) nothing paints a fill of alpha 1 under it: invisible, but it takes the
    // mouse, so she can still be dragged, right-clicked and quit. The frame goes over it.
    if (labelFillsToTakeTheMouse) {
        QPainter painter(label);
        painter.fillRect(label->rect(), QColor(0, 0, 0, 1));
        if (!frame.isNull())
            painter.drawImage(frameDrawnAt(movie), frame);
        return true;
    }
    // The window clears what it repaints to clear pixels, and nothing but her frame is painted
    // where the label is, so copying the frame there gives what the label's blending it over
    // would, for a fraction of the work.
    if (frame.isNull())
        return false;
    QPainter painter(label);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QBackingStore *store = window->backingStore();
    QPaintDevice *storePixels = store ? store->paintDevice() : nullptr;
    if (storePixels && storePixels->devType() == QInternal::Image && painter.paintEngine()
        && painter.paintEngine()->paintDevice() == storePixels) {
        // The window's own repaint: painted in device pixels, as each step is, so that a frame
        // looks the same however its pixels came to be painted (at a fractional scale, Qt's
        // painter picks a frame pixel for a device pixel differently as its clip differs).
        painter.end();
        const QPoint labelAt = label->mapTo(window, QPoint());
        const QRect bounds = label->rect().translated(labelAt);
        copyIntoBackingStore(
                frame, frameDrawnAt(movie),
                deviceRepaint(event->region().translated(labelAt), devicePixelRatio(), bounds)
                        .device);
        return true;
    }
    // Painted elsewhere (QWidget::render): a rectangle at a time, since clipped to one rectangle
    // the painter copies line by line, where clipped to the whole region it would go pixel run
    // by pixel run.
    for (const QRect &rect : event->region()) {
        painter.setClipRect(rect);
        painter.drawImage(frameDrawnAt(movie), frame);
    }
    return true;
}

QImage *Stage::backingStorePixels()
{
    QPaintDevice *target = window->backingStore()->paintDevice();
    if (!target || target->devType() != QInternal::Image)
        return nullptr;
    // The backing store's own pixels, one per device pixel, kept while the backing store keeps
    // its pixels, so that a painter's engine on them is made once.
    const auto *image = static_cast<const QImage *>(target);
    if (backingPixels.constBits() != image->constBits() || backingPixels.size() != image->size()
        || backingPixels.bytesPerLine() != image->bytesPerLine()
        || backingPixels.format() != image->format()) {
        backingPixels = QImage(const_cast<uchar *>(image->constBits()), image->width(),
                               image->height(), image->bytesPerLine(), image->format());
        backingPixelsReadInPlace = backingstore::flushReadsPixelsInPlace(image->constBits());
    }
    return &backingPixels;
}

bool Stage::copyIntoBackingStore(const QImage &frame, const QPoint &drawnAt, const QRegion &device)
{
    QImage *pixels = backingStorePixels();
    if (!pixels)
        return false;
    // Painted with the transform Qt's repaint of the label would give its painter, but clipped in
    // device pixels: each device pixel then takes the same frame pixel whatever the clip.
    const QPoint labelAt = label->mapTo(window, QPoint());
    const qreal ratio = devicePixelRatio();
    const QTransform labelToDevice = QTransform::fromTranslate(labelAt.x(), labelAt.y())
            * QTransform::fromScale(ratio, ratio);
    QPainter painter(pixels);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRegion inPixels = device & QRect(QPoint(), pixels->size());
    for (const QRect &rect : inPixels) {
        painter.resetTransform();
        painter.setClipRect(rect);
        painter.setTransform(labelToDevice);
        painter.drawImage(drawnAt, frame);
    }
    return true;
}

void Stage::movieShown(QMovie *movie, bool newOnLabel)
{
    // The label repaints the whole frame at every frame of a movie; the frame store knows which
    // part changed, so that part alone is painted (showFrame). A movie set again on the label it
    // was on (the idle tick does so every 2 s) still shows its frame.
    QObject::disconnect(movie, SIGNAL(updated(QRect)), label, nullptr);
    // The stage paints the movie's frames from its store, so the movie need not compose them.
    if (stores.contains(movie))
        leaveFramesToStore(movie);
    if (newOnLabel) {
        const QPoint labelAt = label->mapTo(window, QPoint());
        window->update(alignedToWholeDevicePixels(QRegion(label->rect().translated(labelAt)),
                                                  devicePixelRatio(), window->rect()));
        labelShowsFrame = movie->currentFrameNumber();
        pendingStep = Step();
        if (current == State::StepPending)
            current = State::Painted;
    }
    // A movie that cannot be read changes no frame, so the shape is told of the change here.
    QMetaObject::invokeMethod(
            this, [this] { updateWindowShape(); }, Qt::QueuedConnection);
}

void Stage::showFrame(QMovie *movie, int frame)
{
    if (label->movie() != movie)
        return;
    const QPoint drawnAt = frameDrawnAt(movie);
    const QRegion changed = changedPartOfStep(movie, frame, drawnAt);
    if (changed.isEmpty()) {
        // Nothing to paint; the shape still takes the frame's number.
        if (current == State::Painted)
            updateWindowShapeFor(drawnAt);
        return;
    }
    if (canPaintStepAtOnce()) {
        // Painted once the movie has set off for its next frame, which it does as this returns:
        // a wait for the window system while painting then delays no frame.
        if (current != State::Unshaped)
            current = State::StepPending;
        if (!stepPaintTimer->isActive())
            stepPaintTimer->start();
        return;
    }
    repaintLeftToQt(drawnAt);
}

QRegion Stage::changedPartOfStep(QMovie *movie, int frame, const QPoint &drawnAt)
{
    const std::shared_ptr<FrameStore> store = stores.value(movie);
    const QRegion changed = store ? store->changedBetween(labelShowsFrame, frame)
                                  : QRegion(QRect(QPoint(), movie->frameRect().size()));
    const int shownBefore = std::exchange(labelShowsFrame, frame);
    // Steps that come before the last one was painted add up: what is painted covers every pixel
    // that differs between the frame painted last and this one.
    if (pendingStep.movie == movie && pendingStep.to == shownBefore) {
        pendingStep.to = frame;
        pendingStep.changed += changed.translated(drawnAt);
    } else if (!changed.isEmpty()) {
        pendingStep = {movie, shownBefore, frame, changed.translated(drawnAt)};
    }
    return changed.isEmpty() ? QRegion() : pendingStep.changed;
}

bool Stage::canPaintStepAtOnce() const
{
    // A step changes only pixels of the label, and the frame is copied over each of them, so the
    // copy can go straight into the window's backing store: Qt's repaint would walk the window's
    // widgets and send the label a paint event, all for the same copy. Where the window is not
    // on screen, or the label paints a fill under its frame, the step is left to that repaint.
    const QWindow *handle = window->windowHandle();
    const QBackingStore *store = window->backingStore();
    return !labelFillsToTakeTheMouse && label->isVisible() && handle && handle->isExposed() && store
            && !store->size().isEmpty();
}

void Stage::paintPendingStep()
{
    const Step step = std::exchange(pendingStep, Step());
    if (current == State::StepPending)
        current = State::Painted;
    QMovie *movie = label->movie();
    if (step.changed.isEmpty() || !movie || step.movie != movie)
        return;
    // What is painted is the frame the label's movie shows now, right for any part of the label
    // whatever happened meanwhile.
    const QPoint drawnAt = frameDrawnAt(movie);
    if (canPaintStepAtOnce()) {
        // The shape's uncovered pixels are among the changed ones while the step is known.
        pendingStep = step;
        const bool painted = paintStepAtOnce(movie, step, drawnAt);
        pendingStep = Step();
        if (painted)
            return;
    }
    pendingStep = step;
    repaintLeftToQt(drawnAt);
}

void Stage::repaintLeftToQt(const QPoint &drawnAt)
{
    // The shape goes first, to reach the window system with the pixels: every pixel it uncovers
    // is among the changed ones, repainted at once.
    if (current != State::Unshaped) {
        current = State::Painted;
        updateWindowShapeFor(drawnAt, windowshape::Sending::WithThePaint);
    }
    repaintStep(std::exchange(pendingStep, Step()).changed);
}

bool Stage::paintStepAtOnce(QMovie *movie, const Step &step, const QPoint &drawnAt)
{
    const QPoint labelAt = label->mapTo(window, QPoint());
    const qreal ratio = devicePixelRatio();
    const QRegion visible = label->visibleRegion().translated(labelAt);
    const QRegion changed = step.changed.translated(labelAt) & visible;
    // At one device pixel per pixel the backing store holds the frame painted last, so the step's
    // kept changes are pasted over it: no whole frame is composed.
    const std::shared_ptr<FrameStore> store = stores.value(movie);
    if (ratio == 1 && store && store->keepsStepsBetween(step.from, step.to))
        return pasteStepIntoBackingStore(*store, step, changed, labelAt + drawnAt, visible);
    const QImage frame = frameImage(movie);
    if (frame.isNull())
        return false;
    // At a fractional scale a logical pixel's edges fall inside device pixels, and what the
    // window clears and what a painter clipped to the same pixels paints are rounded apart: the
    // change is painted in whole device pixels instead.
    const DeviceRepaint repaint = deviceRepaint(changed, ratio, visible.boundingRect());
    if (repaint.logical.isEmpty())
        return true;
    // The copy covers every device pixel the window would clear, so, as for a paste, it needs no
    // beginPaint where the window system reads the pixels in place.
    QBackingStore *backingStore = window->backingStore();
    const bool prepares = !backingStorePixels() || !backingPixelsReadInPlace;
    if (prepares)
        backingStore->beginPaint(repaint.logical);
    const bool painted = copyIntoBackingStore(frame, drawnAt, repaint.device);
    if (prepares)
        backingStore->endPaint();
    if (!painted)
        return false;
    sendStep(drawnAt, repaint.logical);
    return true;
}

bool Stage::pasteStepIntoBackingStore(const FrameStore &store, const Step &step,
                                      const QRegion &changed, const QPoint &frameAt,
                                      const QRegion &visible)
{
    // The window may clear what it is to paint; every pixel cleared must be pasted, so the boxes
    // the change goes up in keep within the rectangles the steps paste.
    const QRegion repaint = mergedIntoBoxes(changed)
            & store.stepRectangles(step.from, step.to).translated(frameAt);
    if (repaint.isEmpty())
        return true;
    QImage *pixels = backingStorePixels();
    if (!pixels || pixels->format() != framepath::canvasFormat)
        return false;
    // Where the window system reads the pixels in place, the paste needs no beginPaint, which
    // would clear what the paste covers anyway and, on X11, wait for the server to have read
    // every earlier flush: a round trip, and two more wake-ups, at every frame. The server may
    // then still be reading the last flush as this step is pasted, and show some of its pixels
    // a moment early; this step's flush, over every pixel it changed, comes at once.
    QBackingStore *backingStore = window->backingStore();
    const bool prepares = !backingPixelsReadInPlace;
    if (prepares)
        backingStore->beginPaint(repaint);
    // Within what goes up, and not over the widgets above the label. A pixel there takes the
    // last step that pastes it, which leaves it as the frame the steps lead to.
    for (const QRect &rect : repaint &visible)
        store.pasteSteps(*pixels, frameAt, step.from, step.to, rect);
    if (prepares)
        backingStore->endPaint();
    sendStep(frameAt - label->mapTo(window, QPoint()), repaint);
    if (++stepsPastedSinceComposing == stepsBeforeCanvasesGoBack
        && framepath::releaseFreeCanvases())
        returnFreedMemory();
    return true;
}

void Stage::sendStep(const QPoint &drawnAt, const QRegion &repainted)
{
    // Where the shape is what shows, it reaches the X server in the same write as the pixels.
    if (current != State::Unshaped)
        updateWindowShapeFor(drawnAt, windowshape::Sending::WithThePaint);
    window->backingStore()->flush(repainted, window->windowHandle());
}

void Stage::repaintStep(const QRegion &changed)
{
    // Left to Qt's repaint of the window, repainted at once, so that the shape set just before
    // goes with its pixels. The label paints what Qt clears in device pixels itself; the edges on
    // whole device pixels keep the other widgets' own paints, and the label's where the window's
    // pixels are no image, from leaving pixels cleared and unpainted.
    if (changed.isEmpty())
        return;
    const QPoint labelAt = label->mapTo(window, QPoint());
    window->repaint(alignedToWholeDevicePixels(changed.translated(labelAt), devicePixelRatio(),
                                               window->rect()));
}

// ---- the shape ----

void Stage::setUpWindowShape()
{
    // Every child widget of the window is made by now; menus and message boxes come and go, but
    // as windows of their own they are no part of this one's shape.
    for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            shapedChildren.push_back(child);
    }
    current = State::Painted;
    shapeKind = shapeKindNow();
    // Shown for the first time, or a band shown or hidden: the shape follows once the layout
    // has settled.
    window->installEventFilter(new EventHook(this, [this](QEvent *event) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::LayoutRequest || type == QEvent::Resize)
            QMetaObject::invokeMethod(
                    this, [this] { updateWindowShape(); }, Qt::QueuedConnection);
        return false;
    }));
    // Where the window system shapes the window itself, the bands' labels (the track's name, the
    // clock picture, the captions) paint an invisible fill under what they draw, so a press
    // between the letters reaches her as it does on X11, where the shape holds each visible
    // widget whole. Buttons and fields paint all of theirs.
    if (windowshape::isNeeded())
        return;
    for (QWidget *child : shapedChildren) {
        auto *band = qobject_cast<QLabel *>(child);
        if (!band || band == label)
            continue;
        band->installEventFilter(new EventHook(band, [band](QEvent *event) {
            if (event->type() == QEvent::Paint) {
                QPainter painter(band);
                painter.fillRect(band->rect(), QColor(0, 0, 0, 1));
            }
            return false;
        }));
    }
}

Stage::ShapeKind Stage::shapeKindNow() const
{
    if (!windowshape::isNeeded())
        return ShapeKind::None;
    return windowshape::needsExactShape() ? ShapeKind::Exact : ShapeKind::Input;
}

void Stage::forgetFrameShapes()
{
    frameShapes.clear();
    movieInputShapes.clear();
    appliedShapeFrame = {nullptr, -1};
}

bool Stage::frameShapePlacementChanged()
{
    // Compared in place, with no list made: this runs at every frame.
    int index = 0;
    bool changed = false;
    for (const QWidget *child : shapedChildren) {
        if (!child->isVisible())
            continue;
        if (index >= frameShapesPlacement.size()
            || frameShapesPlacement[index] != child->geometry())
            changed = true;
        ++index;
    }
    if (!changed && index == frameShapesPlacement.size())
        return false;
    frameShapesPlacement.clear();
    for (const QWidget *child : shapedChildren) {
        if (child->isVisible())
            frameShapesPlacement.push_back(child->geometry());
    }
    return true;
}

Stage::PlacedFrameShape Stage::placedFrameShape(QMovie *movie, const QPoint &drawnAt,
                                                bool exact) const
{
    // The painted part of the frame on screen, in the label's coordinates. Without a compositor
    // the shape is what shows, so it is exact; with one it only tells where the mouse lands, and
    // a coarse grid of the painted pixels does, at a bounded cost.
    QRegion painted;
    if (movie) {
        const QImage frame = frameImage(movie);
        const QRegion pixels = exact ? paintedPixels(frame)
                                     : paintedCells(frame, label->rect().translated(-drawnAt));
        painted = pixels.translated(drawnAt) & label->rect();
    }
    // A frame that could not be read, or one that paints too little to be hit, would leave no
    // way to reach her: the whole label takes the mouse then.
    PlacedFrameShape placed;
    placed.drawnAt = drawnAt;
    placed.tooLittle = paintsTooLittleToClick(painted);
    placed.shape = (placed.tooLittle ? QRegion(label->rect()) : painted).translated(label->pos());
    for (const QWidget *child : shapedChildren) {
        if (child != label && child->isVisible())
            placed.shape += child->geometry();
    }
    return placed;
}

void Stage::updateWindowShape(windowshape::Sending sending)
{
    if (current != State::Unshaped)
        updateWindowShapeFor(frameDrawnAt(label->movie()), sending);
}

void Stage::setReachableFill(bool fills)
{
    if (fills == labelFillsToTakeTheMouse)
        return;
    labelFillsToTakeTheMouse = fills;
    label->update();
}

void Stage::updateWindowShapeFor(const QPoint &drawnAt, windowshape::Sending sending)
{
    const ShapeKind kind = shapeKindNow();
    if (kind != shapeKind) {
        forgetFrameShapes();
        appliedShape = QRegion();
        shapeKind = kind;
    }
    if (frameShapePlacementChanged())
        forgetFrameShapes();
    const bool exact = kind == ShapeKind::Exact;
    QMovie *movie = label->movie();
    const auto key = qMakePair(movie, movie ? movie->currentFrameNumber() : -1);
    auto placed = frameShapes.find(key);
    const bool firstSeen = placed == frameShapes.end() || placed->drawnAt != drawnAt;
    if (firstSeen)
        placed = frameShapes.insert(key, placedFrameShape(movie, drawnAt, exact));
    if (kind == ShapeKind::None) {
        setReachableFill(placed->tooLittle);
        return;
    }
    // Under a compositor the shape only tells where the mouse lands. The cells that any frame of
    // the movie has painted so far tell it well enough, and they stop changing once the movie
    // has played through: the shape is then applied when the movie changes, not at each frame.
    QRegion &shape = exact ? placed->shape : movieInputShapes[movie];
    if (!exact && firstSeen)
        shape += placed->shape;
    if (shape == appliedShape) {
        // Equal, it shares the applied one's data from now on, and compares equal at once.
        shape = appliedShape;
        appliedShapeFrame = key;
        return;
    }
    // An exact shape comes back with its frame, a dozen frames apart: converted once, it is
    // only sent after that.
    if (exact && placed->prepared.isNull())
        placed->prepared = windowshape::PreparedShape(window, shape);
    // A step from the frame whose shape the window has: every pixel the new shape uncovers was
    // clear in that frame and is not now, so it is among the changed pixels being painted.
    const bool uncoveredIsRepainted = exact && pendingStep.movie == movie
            && pendingStep.to == key.second
            && appliedShapeFrame == qMakePair(movie, pendingStep.from);
    const windowshape::Uncovered uncovered = uncoveredIsRepainted
            ? windowshape::Uncovered::AlreadyRepainting
            : windowshape::Uncovered::Exposed;
    if (exact ? windowshape::apply(window, placed->prepared, uncovered, sending)
              : windowshape::apply(window, shape, windowshape::Uncovered::Exposed, sending)) {
        appliedShape = shape;
        appliedShapeFrame = key;
    } else {
        qCDebug(tavelinWindow) << "the window's shape could not be applied yet";
    }
}
