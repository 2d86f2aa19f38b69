// A window's shape as the X server holds it after it is applied, read back from the server: a
// prepared shape (sent as a bitmap of the server's) gives exactly the region it was made from,
// dithered outlines and odd sides among them, applied again after another; the other kind of
// shape stays the whole window. Without a compositor, a shape that uncovers more of the window
// has the server expose it, unless the window says it is already repainting it. Runs on the X
// server of the test desktop, and again on one without a compositor (the kind of shape that
// follows the region differs). A shape kept back to go out with a paint reaches the server
// before the event loop waits all the same.
#include "platform/window_shape.h"

#include <QAbstractNativeEventFilter>
#include <QThread>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

class TestWindowShapeX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void preparedShapeIsWhatTheServerHolds_data();
    void preparedShapeIsWhatTheServerHolds();
    void preparedShapesTakeTurns();
    void uncoveredPartIsExposedUnlessRepainting_data();
    void uncoveredPartIsExposedUnlessRepainting();
    void shapeKeptForThePaintGoesOutBeforeTheLoopWaits_data();
    void shapeKeptForThePaintGoesOutBeforeTheLoopWaits();

private:
    QWidget window;
};

namespace {

// The region of one kind of the window's shape, as the server holds it, asked on Qt's connection
// or on another client's.
QRegion serverShape(const QWidget &window, uint8_t kind,
                    xcb_connection_t *connection = QX11Info::connection())
{
    xcb_generic_error_t *error = nullptr;
    xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(
            connection, xcb_shape_get_rectangles(connection, xcb_window_t(window.winId()), kind),
            &error);
    QRegion region;
    if (reply) {
        const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    std::free(reply);
    std::free(error);
    return region;
}

// The kind of shape that follows the region, and the one that stays the whole window.
uint8_t followingKind()
{
    return windowshape::needsExactShape() ? XCB_SHAPE_SK_BOUNDING : XCB_SHAPE_SK_INPUT;
}

uint8_t wholeKind()
{
    return windowshape::needsExactShape() ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING;
}

// Every other pixel in a band around a rectangle, as an editor dithers a soft edge.
QRegion ditheredBand(const QRect &inner, int width)
{
    QRegion band;
    const QRect outer = inner.adjusted(-width, -width, width, width);
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left() + (y & 1); x <= outer.right(); x += 2) {
            if (!inner.contains(x, y))
                band += QRect(x, y, 1, 1);
        }
    }
    return band + inner;
}

// Counts the exposures the X server sends for one window.
class ExposureCounter : public QAbstractNativeEventFilter
{
public:
    explicit ExposureCounter(xcb_window_t window)
        : window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ExposureCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_EXPOSE
            && reinterpret_cast<const xcb_expose_event_t *>(event)->window == window)
            ++count;
        return false;
    }

    const xcb_window_t window;
    int count = 0;
};

// Waits until the server has handled every request sent so far and its events are handled.
void settle()
{
    xcb_connection_t *connection = QX11Info::connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    QTest::qWait(100);
}

uint32_t eventMask(const QWidget &window)
{
    xcb_connection_t *connection = QX11Info::connection();
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, xcb_window_t(window.winId())),
            nullptr);
    const uint32_t mask = reply ? reply->your_event_mask : 0;
    std::free(reply);
    return mask;
}

} // namespace

void TestWindowShapeX11::initTestCase()
{
    if (!QX11Info::isPlatformX11())
        QSKIP("needs an X server (QT_QPA_PLATFORM=xcb)");
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.resize(401, 303);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void TestWindowShapeX11::preparedShapeIsWhatTheServerHolds_data()
{
    QTest::addColumn<QRegion>("shape");
    QTest::newRow("one rectangle from the origin") << QRegion(0, 0, 401, 303);
    // Sides and a start that are no multiple of a byte or of a scanline's unit.
    QTest::newRow("rectangles apart, odd sides")
            << (QRegion(13, 7, 29, 3) + QRegion(300, 250, 101, 53) + QRegion(41, 9, 1, 1));
    QTest::newRow("dithered band") << ditheredBand(QRect(100, 80, 150, 120), 40);
    QTest::newRow("nothing") << QRegion();
}

void TestWindowShapeX11::preparedShapeIsWhatTheServerHolds()
{
    QFETCH(QRegion, shape);
    const windowshape::PreparedShape prepared(&window, shape);
    // Sent as drawn the first time, then from the server's copy.
    for (int time = 0; time < 2; ++time) {
        QVERIFY(windowshape::apply(&window, prepared));
        QCOMPARE(serverShape(window, followingKind()), shape);
        QCOMPARE(serverShape(window, wholeKind()), QRegion(window.rect()));
    }
}

void TestWindowShapeX11::preparedShapesTakeTurns()
{
    const QRegion first = ditheredBand(QRect(60, 50, 90, 70), 20);
    const QRegion second = ditheredBand(QRect(61, 50, 90, 70), 21);
    const windowshape::PreparedShape preparedFirst(&window, first), preparedSecond(&window, second);
    for (int time = 0; time < 3; ++time) {
        QVERIFY(windowshape::apply(&window, preparedFirst));
        QCOMPARE(serverShape(window, followingKind()), first);
        QVERIFY(windowshape::apply(&window, preparedSecond));
        QCOMPARE(serverShape(window, followingKind()), second);
    }
    // A region applied as it is, between prepared ones, is not mistaken for either.
    const QRegion plain(5, 5, 50, 50);
    QVERIFY(windowshape::apply(&window, plain));
    QCOMPARE(serverShape(window, followingKind()), plain);
    QVERIFY(windowshape::apply(&window, preparedFirst));
    QCOMPARE(serverShape(window, followingKind()), first);
}

void TestWindowShapeX11::uncoveredPartIsExposedUnlessRepainting_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("alreadyRepainting");
    QTest::newRow("prepared, left to the server") << true << false;
    QTest::newRow("prepared, already repainting") << true << true;
    QTest::newRow("rectangles, left to the server") << false << false;
    QTest::newRow("rectangles, already repainting") << false << true;
}

void TestWindowShapeX11::uncoveredPartIsExposedUnlessRepainting()
{
    if (!windowshape::needsExactShape())
        QSKIP("only a visible shape uncovers anything: needs a desktop without a compositor");
    QFETCH(bool, prepared);
    QFETCH(bool, alreadyRepainting);
    const QRegion small(20, 20, 100, 80),
            large = QRegion(20, 20, 300, 200) + ditheredBand(QRect(100, 60, 60, 40), 10);
    const uint32_t maskBefore = eventMask(window);
    QVERIFY(maskBefore & XCB_EVENT_MASK_EXPOSURE);
    QVERIFY(windowshape::apply(&window, small));
    ExposureCounter exposures(xcb_window_t(window.winId()));
    settle();
    exposures.count = 0;
    const windowshape::Uncovered uncovered = alreadyRepainting
            ? windowshape::Uncovered::AlreadyRepainting
            : windowshape::Uncovered::Exposed;
    QVERIFY(prepared ? windowshape::apply(&window, windowshape::PreparedShape(&window, large),
                                          uncovered)
                     : windowshape::apply(&window, large, uncovered));
    settle();
    QCOMPARE(serverShape(window, XCB_SHAPE_SK_BOUNDING), large);
    QCOMPARE(exposures.count > 0, !alreadyRepainting);
    // The window asks for exposures again, as it did: covered and uncovered by another window,
    // it is exposed.
    QCOMPARE(eventMask(window), maskBefore);
    exposures.count = 0;
    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setGeometry(QRect(window.geometry().topLeft(), QSize(200, 150)));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
    settle();
    QVERIFY(exposures.count > 0);
}

void TestWindowShapeX11::shapeKeptForThePaintGoesOutBeforeTheLoopWaits_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("prepared") << true;
    QTest::newRow("rectangles") << false;
}

void TestWindowShapeX11::shapeKeptForThePaintGoesOutBeforeTheLoopWaits()
{
    QFETCH(bool, prepared);
    // A few rectangles: the requests fit the connection's buffer.
    const QRegion before(20, 20, 100, 80), after = QRegion(20, 20, 300, 200) + QRect(330, 9, 41, 7);
    QVERIFY(windowshape::apply(&window, before));
    settle();
    // Another client sees what the server holds; asking it does not write Qt's connection.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    // Kept back, it waits for the paint, and whatever grab it holds has not reached the server
    // either: the other client is still answered.
    const auto kept = windowshape::Sending::WithThePaint;
    const auto repainting = windowshape::Uncovered::AlreadyRepainting;
    QVERIFY(prepared ? windowshape::apply(&window, windowshape::PreparedShape(&window, after),
                                          repainting, kept)
                     : windowshape::apply(&window, after, repainting, kept));
    // Time enough for the server to handle anything written, without running Qt's event loop.
    QThread::msleep(100);
    QCOMPARE(serverShape(window, followingKind(), other), before);
    // No paint puts anything on screen: it goes out before the event loop waits. (The loop is
    // ended by a timer, not by a posted event: woken by one, Qt writes its connection itself.)
    // The server takes each client's requests in an order of its own, so the other client asks
    // until it sees them handled.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    QRegion seen;
    for (int attempt = 0; attempt < 200 && seen != after; ++attempt) {
        seen = serverShape(window, followingKind(), other);
        if (seen != after)
            QThread::msleep(10);
    }
    QCOMPARE(seen, after);
    xcb_disconnect(other);
}

QTEST_MAIN(TestWindowShapeX11)
#include "tst_window_shape_x11.moc"
