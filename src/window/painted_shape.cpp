#include "window/painted_shape.h"

#include "character/movie_table.h"
#include "window/TavelinMain.h"
#include "support/banded_region.h"
#include "platform/window_shape.h"
#include "support/event_hook.h"
#include "support/log_categories.h"

#include <QBitmap>
#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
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

void pet_init::setUpWindowShape()
{
    followsPaintedShape = windowshape::isNeeded();
    // Every child widget of the window is made by now; menus and message boxes come and go, but
    // as windows of their own they are no part of this one's shape.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            shapedChildren.push_back(child);
    }
    // Each frame of the movie on the label changes it from now on (showFrame).
    shapeFollowsFrames = true;
    // Shown for the first time, or a band shown or hidden: the shape follows once the layout
    // has settled.
    installEventFilter(new EventHook(this, [this](QEvent *event) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::LayoutRequest || type == QEvent::Resize)
            QMetaObject::invokeMethod(
                    this, [this] { updateWindowShape(); }, Qt::QueuedConnection);
        return false;
    }));
    // Where the window system lets the mouse through clear pixels by itself, a label whose frame
    // paints (almost) nothing paints a fill of alpha 1 instead: invisible, but it takes the
    // mouse, so she can still be dragged, right-clicked and quit.
    giflabel->installEventFilter(new EventHook(giflabel, [this](QEvent *event) {
        if (event->type() == QEvent::Paint && labelNeedsReachableFill) {
            QPainter painter(giflabel);
            painter.fillRect(giflabel->rect(), QColor(0, 0, 0, 1));
        }
        return false;
    }));
    // There the bands' labels (the track's name, the clock picture, the captions) paint the same
    // fill under what they draw, so a press between the letters reaches her as it does on X11,
    // where the shape holds each visible widget whole. Buttons and fields paint all of theirs.
    if (followsPaintedShape)
        return;
    for (QWidget *child : shapedChildren) {
        auto *label = qobject_cast<QLabel *>(child);
        if (!label || label == giflabel)
            continue;
        label->installEventFilter(new EventHook(label, [label](QEvent *event) {
            if (event->type() == QEvent::Paint) {
                QPainter painter(label);
                painter.fillRect(label->rect(), QColor(0, 0, 0, 1));
            }
            return false;
        }));
    }
}

bool pet_init::frameShapePlacementChanged()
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

pet_init::PlacedFrameShape pet_init::placedFrameShape(QMovie *movie, const QPoint &drawnAt,
                                                      bool exact) const
{
    // The painted part of the frame on screen, in the label's coordinates. Without a compositor
    // the shape is what shows, so it is exact; with one it only tells where the mouse lands, and
    // a coarse grid of the painted pixels does, at a bounded cost.
    QRegion painted;
    if (movie) {
        const QImage frame = movie->currentImage();
        const QRegion pixels = exact ? paintedPixels(frame)
                                     : paintedCells(frame, giflabel->rect().translated(-drawnAt));
        painted = pixels.translated(drawnAt) & giflabel->rect();
    }
    // A frame that could not be read, or one that paints too little to be hit, would leave no
    // way to reach her: the whole label takes the mouse then.
    PlacedFrameShape placed;
    placed.drawnAt = drawnAt;
    placed.tooLittle = paintsTooLittleToClick(painted);
    placed.shape
            = (placed.tooLittle ? QRegion(giflabel->rect()) : painted).translated(giflabel->pos());
    for (const QWidget *child : shapedChildren) {
        if (child != giflabel && child->isVisible())
            placed.shape += child->geometry();
    }
    return placed;
}

void pet_init::updateWindowShape(windowshape::Sending sending)
{
    QMovie *movie = giflabel->movie();
    updateWindowShapeFor(movie ? frameRectInLabel(giflabel, movie->frameRect().size()).topLeft()
                               : QPoint(),
                         sending);
}

bool pet_init::shapeIsWhatShows() const
{
    return followsPaintedShape && windowshape::needsExactShape();
}

bool pet_init::repaintComesFor(QMovie *movie, int frame) const
{
    return movie && repaintToCome.movie == movie && repaintToCome.to == frame;
}

void pet_init::updateWindowShapeFor(const QPoint &drawnAt, windowshape::Sending sending)
{
    const bool exact = shapeIsWhatShows();
    if (exact != frameShapesAreExact) {
        frameShapes.clear();
        movieInputShapes.clear();
        appliedShape = QRegion();
        appliedShapeFrame = {nullptr, -1};
        frameShapesAreExact = exact;
    }
    if (frameShapePlacementChanged()) {
        frameShapes.clear();
        movieInputShapes.clear();
        appliedShapeFrame = {nullptr, -1};
    }
    QMovie *movie = giflabel->movie();
    const auto key = qMakePair(movie, movie ? movie->currentFrameNumber() : -1);
    auto placed = frameShapes.find(key);
    const bool firstSeen = placed == frameShapes.end() || placed->drawnAt != drawnAt;
    if (firstSeen)
        placed = frameShapes.insert(key, placedFrameShape(movie, drawnAt, exact));
    if (!followsPaintedShape) {
        if (placed->tooLittle != labelNeedsReachableFill) {
            labelNeedsReachableFill = placed->tooLittle;
            giflabel->update();
        }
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
        placed->prepared = windowshape::PreparedShape(this, shape);
    // A step from the frame whose shape the window has: every pixel the new shape uncovers was
    // clear in that frame and is not now, so it is among the changed pixels the label is still
    // to repaint.
    const bool uncoveredIsRepainted = exact && repaintComesFor(movie, key.second)
            && appliedShapeFrame == qMakePair(movie, repaintToCome.from);
    const windowshape::Uncovered uncovered = uncoveredIsRepainted
            ? windowshape::Uncovered::AlreadyRepainting
            : windowshape::Uncovered::Exposed;
    if (exact ? windowshape::apply(this, placed->prepared, uncovered, sending)
              : windowshape::apply(this, shape, windowshape::Uncovered::Exposed, sending)) {
        appliedShape = shape;
        appliedShapeFrame = key;
    } else {
        qCDebug(tavelinWindow) << "the window's shape could not be applied yet";
    }
}
