#include "platform/window_shape.h"

#include <QGuiApplication>
#include <QWidget>
#include <QX11Info>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <vector>

namespace windowshape {

bool isNeeded()
{
    return QX11Info::isPlatformX11();
}

bool needsExactShape()
{
    return QX11Info::isPlatformX11() && !QX11Info::isCompositingManagerRunning();
}

bool apply(QWidget *window, const QRegion &shape)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return false;
    if (!QX11Info::isCompositingManagerRunning()) {
        // Nothing composites the window, so its clear pixels would show black: the visible
        // shape is cut too (and the mouse follows it).
        window->setMask(shape);
        return true;
    }
    // A compositor already hides the clear pixels; only where the mouse lands changes. The
    // painting stays unclipped, which keeps each frame cheap.
    if (!window->mask().isEmpty())
        window->clearMask();
    const qreal ratio = window->devicePixelRatioF();
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(size_t(shape.rectCount()));
    for (const QRect &rect : shape) {
        const int left = int(std::floor(rect.left() * ratio));
        const int top = int(std::floor(rect.top() * ratio));
        const int right = int(std::ceil((rect.right() + 1) * ratio));
        const int bottom = int(std::ceil((rect.bottom() + 1) * ratio));
        rectangles.push_back(
                {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)});
    }
    xcb_shape_rectangles(QX11Info::connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window->winId()), 0, 0,
                         uint32_t(rectangles.size()), rectangles.data());
    xcb_flush(QX11Info::connection());
    return true;
}

} // namespace windowshape
