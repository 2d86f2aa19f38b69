// The window's shape on X11: its input shape, and its visible one where no compositor runs.
#include "platform/x11/window_shape_x11.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QX11Info>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace windowshape {

namespace x11 {

namespace {

// Whether a compositor runs, as Qt last saw it (Qt follows the compositor's selection). Asking Qt
// is a lookup by name through its native interface, and the window asks at every frame, so the
// answer is kept for half a second: a compositor started or stopped is followed within that.
bool compositorRuns()
{
    static QElapsedTimer sinceAsked;
    static bool runs = false;
    if (!sinceAsked.isValid() || sinceAsked.elapsed() >= 500) {
        runs = QX11Info::isCompositingManagerRunning();
        sinceAsked.start();
    }
    return runs;
}

// The platform a process runs on does not change, and asking Qt compares its name each time.
bool onX11()
{
    static const bool x11 = QX11Info::isPlatformX11();
    return x11;
}

} // namespace

bool isNeeded()
{
    return onX11();
}

bool needsExactShape()
{
    return onX11() && !compositorRuns();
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

// The events the window asks the X server for, as Qt selected them: read from the server once for
// each native window and set of window flags (Qt selects them when it makes the window and again
// when its flags change). 0 where the server did not answer.
uint32_t eventMaskOf(const QWidget *window, xcb_connection_t *connection, xcb_window_t id)
{
    struct Selected
    {
        xcb_connection_t *connection = nullptr;
        xcb_window_t id = XCB_WINDOW_NONE;
        Qt::WindowFlags flags;
        uint32_t mask = 0;
    };
    static Selected last;
    const Qt::WindowFlags flags = window->windowFlags();
    if (last.connection != connection || last.id != id || last.flags != flags) {
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, id), nullptr);
        last = {connection, id, flags, reply ? reply->your_event_mask : 0u};
        std::free(reply);
    }
    return last.mask;
}

// Sets the visible shape by `setShape`. Where the window has already asked to repaint what the
// shape uncovers, it stops asking for exposures while the server sets the shape, with every other
// client held off meanwhile, so an exposure that anything else causes still reaches it.
template<typename SetShape>
void setVisibleShape(const QWidget *window, xcb_connection_t *connection, xcb_window_t id,
                     Uncovered uncovered, SetShape setShape)
{
    const uint32_t mask
            = uncovered == Uncovered::AlreadyRepainting ? eventMaskOf(window, connection, id) : 0u;
    if (!(mask & XCB_EVENT_MASK_EXPOSURE)) {
        setShape(connection, id, XCB_SHAPE_SK_BOUNDING);
        return;
    }
    const uint32_t withoutExposures = mask & ~uint32_t(XCB_EVENT_MASK_EXPOSURE);
    xcb_grab_server(connection);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &withoutExposures);
    setShape(connection, id, XCB_SHAPE_SK_BOUNDING);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_ungrab_server(connection);
}

// The shape's requests, kept back to go out with a paint's pixels, are written when Qt puts the
// paint on screen. Should it put nothing there, they are written before the event loop next waits
// all the same: between a grab of the server and its release (setVisibleShape) every other client
// of the server waits, so neither may stay in the buffer while the program sleeps. Watching for
// that tests a flag each time the loop is about to wait; an event posted for it would cost an
// event a frame.
void flushBeforeTheLoopWaits(xcb_connection_t *connection)
{
    static xcb_connection_t *pending = nullptr;
    static QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        xcb_flush(connection);
        return;
    }
    if (watched != dispatcher) {
        watched = dispatcher;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
            xcb_connection_t *kept = std::exchange(pending, nullptr);
            // Gone with the connection when the application has closed it first.
            if (kept && QX11Info::connection() == kept)
                xcb_flush(kept);
        });
    }
    pending = connection;
}

// Gives the window its shape, set by `setShape` on the kind of shape it names: without a
// compositor the visible shape is cut too, with one only the input shape.
template<typename SetShape>
bool send(QWidget *window, Uncovered uncovered, Sending sending, SetShape setShape)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return false;
    xcb_connection_t *connection = QX11Info::connection();
    const auto id = xcb_window_t(window->winId());
    if (!window->mask().isEmpty())
        window->clearMask();
    if (!compositorRuns()) {
        // Nothing composites the window, so its clear pixels would show black: the visible
        // shape is cut too, and the mouse follows it. Told to the X server directly rather
        // than through QWidget::setMask, which would also clip every paint of the window to
        // the region, a cost that grows with each pixel of a dithered edge.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_PIXMAP_NONE);
        setVisibleShape(window, connection, id, uncovered, setShape);
    } else {
        // A compositor already hides the clear pixels; only where the mouse lands changes. The
        // painting stays unclipped, which keeps each frame cheap.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0,
                       XCB_PIXMAP_NONE);
        setShape(connection, id, XCB_SHAPE_SK_INPUT);
    }
    if (sending == Sending::WithThePaint)
        flushBeforeTheLoopWaits(connection);
    else
        xcb_flush(connection);
    return true;
}

bool sendRectangles(QWidget *window, const std::vector<xcb_rectangle_t> &rectangles,
                    uint8_t ordering, Uncovered uncovered, Sending sending)
{
    return send(window, uncovered, sending,
                [&](xcb_connection_t *connection, xcb_window_t id, uint8_t kind) {
                    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, ordering, id, 0, 0,
                                         uint32_t(rectangles.size()), rectangles.data());
                });
}

// A region's rectangles come in bands; scaled by a fraction, rounding may overlap them.
uint8_t orderingAt(qreal ratio)
{
    return ratio == 1.0 ? XCB_CLIP_ORDERING_YX_BANDED : XCB_CLIP_ORDERING_UNSORTED;
}

} // namespace

bool apply(QWidget *window, const QRegion &shape, Uncovered uncovered, Sending sending)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return false;
    return sendRectangles(window, deviceRectangles(window, shape),
                          orderingAt(window->devicePixelRatioF()), uncovered, sending);
}

namespace {

// A shape drawn once into a bitmap of the X server's, for a window whose shape keeps coming back
// to the same few regions. Applying it again sends a request of a few bytes, where the
// rectangles of a dithered outline, tens of thousands of them, would be a quarter of a megabyte
// for the server to read and merge at every frame.
struct ServerBitmap
{
    ServerBitmap(xcb_connection_t *connection, const std::vector<xcb_rectangle_t> &rectangles);
    ~ServerBitmap();
    ServerBitmap(const ServerBitmap &) = delete;
    ServerBitmap &operator=(const ServerBitmap &) = delete;

    xcb_connection_t *connection;
    xcb_pixmap_t pixmap = XCB_PIXMAP_NONE; // none when the shape could not be drawn
    int16_t x = 0, y = 0; // where the bitmap's first pixel lies in the window
};

// The bits of the rectangles, one scanline after the other, as the server lays out a bitmap: each
// line padded to its scanline unit, bits in its bit order. Empty where its byte order differs from
// its bit order (units would need swapping; no server in use does this).
QByteArray bitmapBits(const xcb_setup_t *setup, const QRect &bounds,
                      const std::vector<xcb_rectangle_t> &rectangles, int *bytesPerLine)
{
    if (setup->bitmap_format_bit_order != setup->image_byte_order)
        return QByteArray();
    const bool leastSignificantFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const int padBits = qMax(8, int(setup->bitmap_format_scanline_pad));
    *bytesPerLine = (bounds.width() + padBits - 1) / padBits * padBits / 8;
    QByteArray bits(*bytesPerLine * bounds.height(), '\0');
    auto *data = reinterpret_cast<uchar *>(bits.data());
    for (const xcb_rectangle_t &rect : rectangles) {
        const int left = rect.x - bounds.x(), right = left + rect.width; // [left, right)
        for (int y = rect.y - bounds.y(); y < rect.y - bounds.y() + rect.height; ++y) {
            uchar *line = data + y * *bytesPerLine;
            for (int x = left; x < right; ++x) {
                const int bit = x & 7;
                line[x >> 3] |= uchar(leastSignificantFirst ? 1u << bit : 0x80u >> bit);
            }
        }
    }
    return bits;
}

ServerBitmap::ServerBitmap(xcb_connection_t *connection,
                           const std::vector<xcb_rectangle_t> &rectangles)
    : connection(connection)
{
    if (rectangles.empty())
        return;
    QRect bounds;
    for (const xcb_rectangle_t &rect : rectangles)
        bounds |= QRect(rect.x, rect.y, rect.width, rect.height);
    int bytesPerLine = 0;
    const QByteArray bits
            = bitmapBits(xcb_get_setup(connection), bounds, rectangles, &bytesPerLine);
    if (bits.isEmpty())
        return;
    pixmap = xcb_generate_id(connection);
    x = int16_t(bounds.x());
    y = int16_t(bounds.y());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_create_pixmap(connection, 1, pixmap, root, uint16_t(bounds.width()),
                      uint16_t(bounds.height()));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // In bands of lines that fit one request, the request's own header aside.
    const uint32_t maximumBytes = xcb_get_maximum_request_length(connection) * 4 - 64;
    const int linesPerRequest = qMax(1, int(maximumBytes / uint32_t(bytesPerLine)));
    for (int top = 0; top < bounds.height(); top += linesPerRequest) {
        const int lines = qMin(linesPerRequest, bounds.height() - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_XY_PIXMAP, pixmap, gc, uint16_t(bounds.width()),
                      uint16_t(lines), 0, int16_t(top), 0, 1, uint32_t(lines * bytesPerLine),
                      reinterpret_cast<const uint8_t *>(bits.constData()) + top * bytesPerLine);
    }
    xcb_free_gc(connection, gc);
}

ServerBitmap::~ServerBitmap()
{
    // Gone with the connection when the application has closed it first.
    if (pixmap != XCB_PIXMAP_NONE && QX11Info::connection() == connection)
        xcb_free_pixmap(connection, pixmap);
}

} // namespace

} // namespace x11

struct PreparedShape::Data
{
    QRegion shape;
    qreal ratio; // the window's device pixel ratio the shape was prepared at
    // Made when the shape is first applied, on the connection of that time.
    mutable std::unique_ptr<x11::ServerBitmap> bitmap;
};

PreparedShape::PreparedShape(const QWidget *window, const QRegion &shape)
    : data(std::make_shared<const Data>(Data {shape, window->devicePixelRatioF(), nullptr}))
{
}

namespace x11 {

QRegion regionOf(const PreparedShape &shape)
{
    return shape.isNull() ? QRegion() : shape.data->shape;
}

bool apply(QWidget *window, const PreparedShape &shape, Uncovered uncovered, Sending sending)
{
    if (shape.isNull())
        return x11::apply(window, QRegion(), uncovered, sending);
    // Moved to a screen of another scale since, the bitmap no longer fits.
    if (shape.data->ratio != window->devicePixelRatioF())
        return x11::apply(window, shape.data->shape, uncovered, sending);
    if (!window->testAttribute(Qt::WA_WState_Created))
        return false;
    xcb_connection_t *connection = QX11Info::connection();
    std::unique_ptr<ServerBitmap> &bitmap = shape.data->bitmap;
    if (!bitmap || bitmap->connection != connection)
        bitmap = std::make_unique<ServerBitmap>(connection,
                                                deviceRectangles(window, shape.data->shape));
    // A server whose bitmaps could not be drawn takes the rectangles each time.
    if (bitmap->pixmap == XCB_PIXMAP_NONE)
        return x11::apply(window, shape.data->shape, uncovered, sending);
    return send(window, uncovered, sending,
                [&](xcb_connection_t *connection, xcb_window_t id, uint8_t kind) {
                    xcb_shape_mask(connection, XCB_SHAPE_SO_SET, kind, id, bitmap->x, bitmap->y,
                                   bitmap->pixmap);
                });
}

} // namespace x11

} // namespace windowshape
