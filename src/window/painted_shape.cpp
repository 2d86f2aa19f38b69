#include "window/TavelinMain.h"

#include "character/movie_table.h"
#include "platform/window_shape.h"
#include "window/event_hook.h"

#include <QBitmap>
#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QStyle>

namespace {

// Where the label draws a movie frame: its contents rectangle aligned as the label aligns.
QRect frameRectInLabel(const QLabel *label, const QSize &frameSize)
{
    const Qt::LayoutDirection direction = label->layoutDirection();
    return QStyle::alignedRect(direction, QStyle::visualAlignment(direction, label->alignment()),
                               frameSize, label->contentsRect());
}

QRegion paintedPixels(const QImage &frame)
{
    if (!frame.hasAlphaChannel())
        return QRegion(frame.rect());
    // Any pixel with some cover counts, so anti-aliased edges stay clickable and visible.
    const QImage mask = frame.createAlphaMask(Qt::ThresholdAlphaDither | Qt::ThresholdDither);
    return QRegion(QBitmap::fromImage(mask));
}

} // namespace

void pet_init::setUpWindowShape()
{
    followsPaintedShape = windowshape::isNeeded();
    if (!followsPaintedShape)
        return;
    for (QMovie *movie :
         {gif0, gif1, gif2, gif3, gif4, gif5, gif6, gif9, gif10, gif11, gif12, gif13, gif14}) {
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
}

void pet_init::updateWindowShape()
{
    if (!followsPaintedShape)
        return;
    QRegion shape;
    if (QMovie *movie = giflabel->movie()) {
        const auto key = qMakePair(movie, movie->currentFrameNumber());
        auto cached = frameShapes.find(key);
        if (cached == frameShapes.end()) {
            const QImage frame = movie->currentImage();
            cached = frameShapes.insert(key, frame.isNull() ? QRegion() : paintedPixels(frame));
        }
        const QRect drawn = frameRectInLabel(giflabel, movie->frameRect().size());
        shape = cached.value().translated(giflabel->pos() + drawn.topLeft()) & giflabel->geometry();
    }
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != giflabel && child->isVisible() && !child->isWindow())
            shape += child->geometry();
    }
    // An empty shape would take the window away altogether: keep one pixel instead.
    if (shape.isEmpty())
        shape = QRegion(0, 0, 1, 1);
    if (shape != appliedShape && windowshape::apply(this, shape))
        appliedShape = shape;
}
