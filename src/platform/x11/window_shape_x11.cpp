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

namespace {

// The region in device pixels, for the X server.
std::vector<xcb_rectangle_t> deviceRectangles(const QWidget *window, const QRegion &shape)
{
    const qreal ratio = window->devicePixelRatioF();
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(size_t(shape.rectCount()));
    if (ratio == 1.0) {
        // The common case, and the one a dithered edge makes long: no rounding needed.
        for (const QRect &rect : shape)
            rectangles.push_back({int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                                  uint16_t(rect.height())});
        return rectangles;
    }
    for (const QRect &rect : shape) {
        const int left = int(std::floor(rect.left() * ratio));
        const int top = int(std::floor(rect.top() * ratio));
        const int right = int(std::ceil((rect.right() + 1) * ratio));
        const int bottom = int(std::ceil((rect.bottom() + 1) * ratio));
        rectangles.push_back(
                {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)});
    }
    return rectangles;
}

// Where the rectangles go: without a compositor the visible shape is cut too, with one only the
// input shape.
bool send(QWidget *window, const std::vector<xcb_rectangle_t> &rectangles, uint8_t ordering)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return false;
    xcb_connection_t *connection = QX11Info::connection();
    const auto id = xcb_window_t(window->winId());
    if (!window->mask().isEmpty())
        window->clearMask();
    if (!QX11Info::isCompositingManagerRunning()) {
        // Nothing composites the window, so its clear pixels would show black: the visible
        // shape is cut too, and the mouse follows it. Told to the X server directly rather
        // than through QWidget::setMask, which would also clip every paint of the window to
        // the region, a cost that grows with each pixel of a dithered edge.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_PIXMAP_NONE);
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, ordering, id, 0,
                             0, uint32_t(rectangles.size()), rectangles.data());
    } else {
        // A compositor already hides the clear pixels; only where the mouse lands changes. The
        // painting stays unclipped, which keeps each frame cheap.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0,
                       XCB_PIXMAP_NONE);
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, ordering, id, 0, 0,
                             uint32_t(rectangles.size()), rectangles.data());
    }
    xcb_flush(connection);
    return true;
}

// A region's rectangles come in bands; scaled by a fraction, rounding may overlap them.
uint8_t orderingAt(qreal ratio)
{
    return ratio == 1.0 ? XCB_CLIP_ORDERING_YX_BANDED : XCB_CLIP_ORDERING_UNSORTED;
}

} // namespace

bool apply(QWidget *window, const QRegion &shape)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return false;
    return send(window, deviceRectangles(window, shape), orderingAt(window->devicePixelRatioF()));
}

struct PreparedShape::Data
{
    QRegion shape;
    qreal ratio; // the window's device pixel ratio the rectangles were made for
    std::vector<xcb_rectangle_t> rectangles;
};

PreparedShape::PreparedShape(const QWidget *window, const QRegion &shape)
    : data(std::make_shared<const Data>(
            Data {shape, window->devicePixelRatioF(), deviceRectangles(window, shape)}))
{
}

bool apply(QWidget *window, const PreparedShape &shape)
{
    if (shape.isNull())
        return apply(window, QRegion());
    // Moved to a screen of another scale since, the rectangles no longer fit.
    if (shape.data->ratio != window->devicePixelRatioF())
        return apply(window, shape.data->shape);
    return send(window, shape.data->rectangles, orderingAt(shape.data->ratio));
}

} // namespace windowshape
