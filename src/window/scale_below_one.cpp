#include "window/scale_below_one.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// On a top-level window: Qt's repaint of the window goes through draw(), which repaints the
// window and its children with a painter whose scale is the device's own.
class ScaleToDevice : public QGraphicsEffect
{
public:
    explicit ScaleToDevice(QWidget *window)
        : QGraphicsEffect(window)
        , window(window)
    {
    }

protected:
    void draw(QPainter *painter) override
    {
        const qreal ratio = painter->device()->devicePixelRatioF();
        const qreal world = painter->worldTransform().m11();
        const qreal applied = world != 0 ? painter->deviceTransform().m11() / world : ratio;
        if (qFuzzyCompare(ratio, applied)) {
            drawSource(painter);
            return;
        }
        // Only what Qt repaints: its clip on the device, in the window's own pixels.
        const QRegion device
                = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
        QRegion logical;
        for (const QRect &rect : device) {
            logical += QRectF(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio,
                              rect.height() / ratio)
                               .toAlignedRect();
        }
        painter->save();
        painter->setWorldTransform(painter->worldTransform()
                                   * QTransform::fromScale(ratio / applied, ratio / applied));
        // Painted through this painter, the window's repaint finds this effect at work and
        // paints the widgets themselves, each with the painter's scale.
        // render() puts the top-left corner of what it paints at the offset it is given.
        window->render(painter, logical.boundingRect().topLeft(), logical,
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->restore();
    }

private:
    QWidget *window;
};

class RepaintScaled : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && !widget->graphicsEffect())
                widget->setGraphicsEffect(new ScaleToDevice(widget));
        }
        return false;
    }
};

} // namespace

void paintWindowsBelowScaleOne(QApplication &application)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (std::none_of(screens.begin(), screens.end(),
                     [](const QScreen *screen) { return screen->devicePixelRatio() < 1; }))
        return;
    application.installEventFilter(new RepaintScaled(&application));
}
