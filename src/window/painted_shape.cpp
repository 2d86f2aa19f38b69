#include "window/painted_shape.h"

#include "character/movie_table.h"
#include "window/TavelinMain.h"
#include "platform/window_shape.h"
#include "window/event_hook.h"
#include "window/log_categories.h"

#include <QBitmap>
#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QStyle>

namespace {

// Where the label draws a movie frame: its contents rectangle aligned as the label aligns.
QRect frameRectInLabel(const QLabel *label, const QSize &frameSize)
{
    const Qt::LayoutDirection direction = label->layoutDirection();
    return QStyle::alignedRect(direction, QStyle::visualAlignment(direction, label->alignment()),
                               frameSize, label->contentsRect());
}

} // namespace

QRegion paintedPixels(const QImage &frame)
{
    if (frame.isNull())
        return QRegion();
    if (!frame.hasAlphaChannel())
        return QRegion(frame.rect());
    // Any pixel with some cover counts, so anti-aliased edges stay clickable and visible.
    const QImage mask = frame.createAlphaMask(Qt::ThresholdAlphaDither | Qt::ThresholdDither);
    return QRegion(QBitmap::fromImage(mask));
}

bool paintsTooLittleToClick(const QRegion &painted)
{
    qint64 area = 0;
    for (const QRect &rect : painted)
        area += qint64(rect.width()) * rect.height();
    return area < qint64(minimumClickableSide) * minimumClickableSide;
}

void pet_init::setUpWindowShape()
{
    followsPaintedShape = windowshape::isNeeded();
    for (const MovieRow &row : movieTable) {
        QMovie *movie = this->*(row.movie);
        connect(movie, &QMovie::frameChanged, this, [this, movie] {
            if (giflabel->movie() == movie)
                updateWindowShape();
        });
    }
    // Shown for the first time, or a band shown or hidden: the shape follows once the layout
    // has settled.
    installEventFilter(new EventHook(this, [this](QEvent *event) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::LayoutRequest || type == QEvent::Resize)
            QMetaObject::invokeMethod(this, &pet_init::updateWindowShape, Qt::QueuedConnection);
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
}

void pet_init::updateWindowShape()
{
    // The painted part of the frame on screen, in the label's coordinates.
    QRegion painted;
    if (QMovie *movie = giflabel->movie()) {
        const auto key = qMakePair(movie, movie->currentFrameNumber());
        auto cached = frameShapes.find(key);
        if (cached == frameShapes.end())
            cached = frameShapes.insert(key, paintedPixels(movie->currentImage()));
        const QRect drawn = frameRectInLabel(giflabel, movie->frameRect().size());
        painted = cached.value().translated(drawn.topLeft()) & giflabel->rect();
    }
    // A frame that could not be read, or one that paints too little to be hit, would leave no
    // way to reach her: the whole label takes the mouse then.
    const bool tooLittle = paintsTooLittleToClick(painted);
    if (!followsPaintedShape) {
        if (tooLittle != labelNeedsReachableFill) {
            labelNeedsReachableFill = tooLittle;
            giflabel->update();
        }
        return;
    }
    QRegion shape = (tooLittle ? QRegion(giflabel->rect()) : painted).translated(giflabel->pos());
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != giflabel && child->isVisible() && !child->isWindow())
            shape += child->geometry();
    }
    if (shape == appliedShape)
        return;
    if (windowshape::apply(this, shape))
        appliedShape = shape;
    else
        qCDebug(tavelinWindow) << "the window's shape could not be applied yet";
}
