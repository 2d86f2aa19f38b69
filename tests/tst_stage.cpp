// The stage's painting at every scale a desktop asks for: after the partial repaints of a whole
// loop of each movie of the pack, step by step, the window's pixels are those of a full repaint of
// each frame, at 75, 91, 100, 125, 135, 150, 175 and 200 %: no pixel cleared and left unpainted
// (the desktop would show through her) and none of an earlier frame left standing. Qt takes its
// scale factor once per process, so each factor runs in a process of its own, this program again.
// The change of a step widened to whole device pixels is checked on its own at fractional ratios.
// On X11 the same loops are checked again on the screen, as the X server shows the window, with
// the window's pixels shared with the server and with them copied to it.
#include "character/frame_store.h"
#include "character/movie_table.h"
#include "character/stored_gif_format.h"
#include "scaled_child.h"
#include "test_asset_tree.h"
#include "window/painted_shape.h"
#include "window/stage.h"

#include <QApplication>
#include <QBackingStore>
#include <QBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <cstdio>

namespace {

const char *const factorVariable = "TAVELIN_STAGE_FACTOR";
// Set in a child that also compares what the window system shows after each step.
const char *const onScreenVariable = "TAVELIN_STAGE_ON_SCREEN";

// The folder whose image/ holds the movies: the demo pack where the build made one, else the
// test asset tree written into `scratch`.
QString moviesRoot(const QTemporaryDir &scratch)
{
#ifdef TAVELIN_DEMO_PACK
    Q_UNUSED(scratch);
    return QStringLiteral(TAVELIN_DEMO_PACK);
#else
    QString error;
    return testassets::writeTree(scratch.path(), &error) ? scratch.path() : QString();
#endif
}

// The window's own pixels, one per device pixel, as its backing store holds them.
QImage windowPixels(QWidget &window)
{
    const auto *image = static_cast<const QImage *>(window.backingStore()->paintDevice());
    QImage pixels = image->copy();
    pixels.setDevicePixelRatio(1);
    return pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The window's pixels as the window system shows them, one per device pixel.
QImage screenPixels(QWidget &window)
{
    QImage pixels = window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
    pixels.setDevicePixelRatio(1);
    return pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A full repaint of the label's frame, as Qt paints the label whole into the window's pixels.
QImage fullRepaint(const QSize &devicePixels, qreal ratio, const QLabel &label,
                   const QWidget &window)
{
    QImage pixels(devicePixels, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    // The movie holds a clear frame in place of its own: its store composes it.
    const QMovie *movie = label.movie();
    const QImage frame = FrameStore::find(movie->fileName())->frame(movie->currentFrameNumber());
    const QPoint labelAt = label.mapTo(&window, QPoint());
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setTransform(QTransform::fromTranslate(labelAt.x(), labelAt.y())
                         * QTransform::fromScale(ratio, ratio));
    painter.drawImage(frameRectInLabel(&label, frame.size()).topLeft(), frame);
    return pixels;
}

// Where `shown` differs from `expected` inside `area`: empty when nowhere, else the count and the
// first pixel, and whether it lets the desktop through.
QString differences(const QImage &shown, const QImage &expected, const QRect &area)
{
    int count = 0;
    QString first;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        if (std::equal(a + area.left(), a + area.right() + 1, b + area.left()))
            continue;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a[x] == b[x])
                continue;
            if (count++ == 0)
                first = QString("(%1, %2): %3 where a full repaint paints %4%5")
                                .arg(x)
                                .arg(y)
                                .arg(a[x], 8, 16, QLatin1Char('0'))
                                .arg(b[x], 8, 16, QLatin1Char('0'))
                                .arg(qAlpha(a[x]) == 0 ? ", the desktop shows through" : "");
        }
    }
    return count ? QString("%1 device pixels differ, first at %2").arg(count).arg(first)
                 : QString();
}

// One process at one factor: every movie, a whole loop step by step. Prints what differs first
// and returns non-zero then.
int checkEveryMovieAtThisFactor()
{
    QTemporaryDir scratch;
    const QString root = moviesRoot(scratch);
    if (root.isEmpty()) {
        std::fprintf(stderr, "no movies to play\n");
        return 2;
    }
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    auto *label = new QLabel(&window);
    label->setFixedSize(720, 600);
    auto *layout = new QVBoxLayout(&window);
    // An odd margin puts the label's edges inside device pixels at every fractional factor.
    layout->setContentsMargins(11, 13, 11, 13);
    layout->addWidget(label);
    Stage::FrameStores stores;
    Stage stage(&window, label, stores);
    stage.setUpWindowShape();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window never came on screen\n");
        return 2;
    }
    const qreal ratio = window.windowHandle()->devicePixelRatio();
    const double asked = qEnvironmentVariable(factorVariable).toDouble();
    if (std::abs(ratio - asked) > 1e-6) {
        std::fprintf(stderr, "drawn at %g, not at the factor %g asked for\n", ratio, asked);
        return 2;
    }
    const QRect area = deviceInterior(label->geometry(), ratio);
    const bool onScreenToo = qEnvironmentVariableIsSet(onScreenVariable);
    for (const MovieRow &row : movieTable) {
        const QString path = root + QLatin1Char('/') + QLatin1String(row.file);
        QMovie *movie = newStoredGifMovie(path, &window);
        stores.insert(movie, FrameStore::forFile(path));
        QObject::connect(movie, &QMovie::frameChanged, &stage,
                         [&stage, movie](int frame) { stage.showFrame(movie, frame); });
        movie->jumpToFrame(0);
        if (movie->frameCount() < 2) {
            std::fprintf(stderr, "%s: no movie of several frames\n", row.file);
            return 2;
        }
        QMovie *before = label->movie();
        label->setMovie(movie);
        stage.movieShown(movie, true);
        if (before)
            before->stop();
        // The new movie is painted whole by Qt's repaint.
        QString differing;
        const auto matches = [&] {
            const QImage shown = windowPixels(window);
            const QImage expected = fullRepaint(shown.size(), ratio, *label, window);
            differing = differences(shown, expected, area);
            if (differing.isEmpty() && onScreenToo) {
                differing = differences(screenPixels(window), expected, area);
                if (!differing.isEmpty())
                    differing.prepend(QStringLiteral("on screen, "));
            }
            return differing.isEmpty();
        };
        if (!QTest::qWaitFor(matches, 5000)) {
            std::fprintf(stderr, "%s, shown whole: %s\n", row.file, qPrintable(differing));
            return 1;
        }
        // A whole loop, back to the first frame, each step painted where it changed; then a
        // loop of two frames at a time, as when a frame comes before the last one was painted.
        for (const int framesPerPaint : {1, 2}) {
            for (int step = 1; step <= movie->frameCount(); ++step) {
                const int before = movie->currentFrameNumber();
                for (int frame = 0; frame < framesPerPaint; ++frame)
                    movie->jumpToNextFrame();
                if (!QTest::qWaitFor([&] { return stage.state() == Stage::State::Painted; },
                                     5000)) {
                    std::fprintf(stderr, "%s: step %d was never painted\n", row.file, step);
                    return 1;
                }
                QCoreApplication::processEvents();
                if (!matches()) {
                    std::fprintf(stderr, "%s, frame %d after frame %d at factor %g: %s\n", row.file,
                                 movie->currentFrameNumber(), before, ratio, qPrintable(differing));
                    return 1;
                }
            }
        }
    }
    return 0;
}

// True where every pixel of the rectangle lies in the region (QRegion::contains only asks for
// overlap).
bool covers(const QRegion &region, const QRect &rect)
{
    return (QRegion(rect) - region).isEmpty();
}

} // namespace

class TestStage : public QObject
{
    Q_OBJECT

private slots:
    void partialRepaintsLookLikeFullRepaints_data();
    void partialRepaintsLookLikeFullRepaints();
    void partialRepaintsReachTheScreen_data();
    void partialRepaintsReachTheScreen();
    void changeCoversEveryDevicePixelItTouches_data();
    void changeCoversEveryDevicePixelItTouches();
    void scatteredChangeGoesUpInFewBoxes();
};

void TestStage::partialRepaintsLookLikeFullRepaints_data()
{
    QTest::addColumn<QString>("factor");
    for (const char *factor : {"0.75", "0.91", "1", "1.25", "1.35", "1.5", "1.75", "2"})
        QTest::newRow(factor) << QString::fromLatin1(factor);
}

void TestStage::partialRepaintsLookLikeFullRepaints()
{
    QFETCH(QString, factor);
    QByteArray said;
    QVERIFY2(runSelfAtFactor(factorVariable, factor, 240000, &said), said.constData());
}

void TestStage::partialRepaintsReachTheScreen_data()
{
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QStringList>("environment");
    for (const char *factor : {"1", "1.5"}) {
        QTest::newRow(
                qPrintable(QStringLiteral("pixels shared with the X server at %1").arg(factor)))
                << QString::fromLatin1(factor) << QStringList();
        QTest::newRow(qPrintable(QStringLiteral("pixels copied to the X server at %1").arg(factor)))
                << QString::fromLatin1(factor) << QStringList {"QT_XCB_NO_MITSHM=1"};
    }
}

// Steps pasted into the window's pixels where the server reads them in place, and painted the
// way Qt's backing store wants where it copies them, show on screen as full repaints do.
void TestStage::partialRepaintsReachTheScreen()
{
    QFETCH(QString, factor);
    QFETCH(QStringList, environment);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("how the X server takes the window's pixels");
    environment << QStringLiteral("%1=1").arg(QLatin1String(onScreenVariable));
    QByteArray said;
    QVERIFY2(runSelfAtFactor(factorVariable, factor, 240000, &said, environment), said.constData());
}

void TestStage::changeCoversEveryDevicePixelItTouches_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRegion>("changed");
    const QRegion lineRuns = QRegion(3, 4, 1, 1) + QRegion(4, 5, 1, 1) + QRegion(5, 6, 6, 1)
            + QRegion(200, 6, 3, 1) + QRegion(7, 300, 1, 40);
    for (qreal ratio : {0.75, 0.91, 1.25, 1.35, 1.5, 1.75}) {
        QTest::newRow(qPrintable(QString("single pixels at %1").arg(ratio))) << ratio << lineRuns;
        QTest::newRow(qPrintable(QString("at the bounds' edge at %1").arg(ratio)))
                << ratio << QRegion(11, 13, 720, 1);
    }
}

// However the platform rounds the logical region's edges to device pixels (nearest, down or up),
// what it clears lies inside the device region, and the device region holds every device pixel the
// change touches.
void TestStage::changeCoversEveryDevicePixelItTouches()
{
    QFETCH(qreal, ratio);
    QFETCH(QRegion, changed);
    const QRect bounds(11, 13, 720, 600);
    const DeviceRepaint repaint = deviceRepaint(changed, ratio, bounds);
    for (const QRect &rect : changed &bounds) {
        const QRectF exact(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                           rect.height() * ratio);
        QVERIFY2(covers(repaint.device, exact.toAlignedRect()),
                 qPrintable(QString("(%1, %2) %3x%4")
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())));
    }
    for (const QRect &rect : repaint.logical) {
        QVERIFY(bounds.contains(rect));
        const QRect nearest(qRound(rect.x() * ratio), qRound(rect.y() * ratio),
                            qRound(rect.width() * ratio), qRound(rect.height() * ratio));
        const QRect outward = QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                                     rect.height() * ratio)
                                      .toAlignedRect();
        QVERIFY(covers(repaint.device, nearest));
        QVERIFY(covers(repaint.device, outward));
    }
}

// A dithered change of a few thousand line runs goes to the window system as a few boxes.
void TestStage::scatteredChangeGoesUpInFewBoxes()
{
    QRegion dithered;
    for (int y = 100; y < 160; ++y) {
        for (int x = 300 + (y & 1); x < 380; x += 2)
            dithered += QRect(x, y, 1, 1);
    }
    const QRegion elsewhere = dithered.translated(0, 300);
    const QRegion boxes = mergedIntoBoxes(dithered + elsewhere);
    QVERIFY2(boxes.rectCount() <= 4, qPrintable(QString::number(boxes.rectCount())));
    QVERIFY(covers(boxes, dithered.boundingRect()));
    QVERIFY(covers(boxes, elsewhere.boundingRect()));
    QVERIFY(!boxes.intersects(QRect(300, 200, 80, 60))); // the gap between them stays out
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(factorVariable)) {
        QApplication app(argc, argv);
        return checkEveryMovieAtThisFactor();
    }
    QApplication app(argc, argv);
    TestStage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stage.moc"
