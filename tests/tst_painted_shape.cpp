// The coarse shape of a frame, the one the mouse follows under a compositor: every painted pixel
// lies inside it, a dithered outline stays a few rectangles per cell row, it keeps to the part of
// the frame that shows, and a frame that paints too little gives no shape (the whole label then
// takes the mouse).
#include "window/painted_shape.h"

#include <QtTest>

class TestPaintedShape : public QObject
{
    Q_OBJECT

private slots:
    void everyPaintedPixelIsInside();
    void ditheredOutlineStaysCoarse();
    void keepsToTheShownPart();
    void tooLittlePaintGivesNoShape();
};

namespace {

QImage clearFrame(int width = 720, int height = 600)
{
    QImage frame(width, height, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    return frame;
}

} // namespace

void TestPaintedShape::everyPaintedPixelIsInside()
{
    QImage frame = clearFrame(203, 151); // sides that are no multiple of a cell
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if ((x * 7 + y * 13) % 29 == 0 || (x > 150 && y > 100))
                frame.setPixel(x, y, qRgba(0, 0, 0, 1));
        }
    }
    const QRegion cells = paintedCells(frame, frame.rect());
    QVERIFY(!cells.isEmpty());
    QVERIFY(frame.rect().contains(cells.boundingRect()));
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (qAlpha(frame.pixel(x, y)))
                QVERIFY2(cells.contains(QPoint(x, y)),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    // A clear cell is not part of it.
    QImage one = clearFrame(64, 64);
    one.fill(qRgba(9, 9, 9, 255));
    for (int y = 16; y < 24; ++y) {
        for (int x = 8; x < 16; ++x)
            one.setPixel(x, y, 0);
    }
    const QRegion holed = paintedCells(one, one.rect());
    QVERIFY(!holed.intersects(QRect(8, 16, 8, 8)));
    QCOMPARE(holed, QRegion(one.rect()) - QRegion(8, 16, 8, 8));
}

void TestPaintedShape::ditheredOutlineStaysCoarse()
{
    // A disc with every other pixel clear in a wide band around it: pixel by pixel that is
    // tens of thousands of rectangles.
    QImage frame = clearFrame();
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const int d2 = (x - 360) * (x - 360) + (y - 300) * (y - 300);
            if (d2 < 200 * 200 || (d2 < 240 * 240 && (x + y) % 2 == 0))
                frame.setPixel(x, y, qRgba(200, 100, 50, 255));
        }
    }
    QVERIFY(paintedPixels(frame).rectCount() > 10000);
    const QRegion cells = paintedCells(frame, frame.rect());
    const int cellRows = 600 / coarseCellSide;
    QVERIFY2(cells.rectCount() <= cellRows, qPrintable(QString::number(cells.rectCount())));
    QVERIFY(cells.contains(QPoint(360, 300 - 239)));
    QVERIFY(!cells.contains(QPoint(360, 300 - 250)));
}

void TestPaintedShape::keepsToTheShownPart()
{
    QImage frame = clearFrame(100, 100);
    frame.fill(qRgba(1, 2, 3, 255));
    const QRect shown(10, 13, 50, 41);
    QCOMPARE(paintedCells(frame, shown), QRegion(shown));
    QVERIFY(paintedCells(frame, QRect(200, 200, 10, 10)).isEmpty());
    QVERIFY(paintedCells(QImage(), shown).isEmpty());
    // No alpha channel: all of it is painted.
    QImage opaque(40, 30, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QCOMPARE(paintedCells(opaque, QRect(0, 0, 720, 600)), QRegion(opaque.rect()));
}

void TestPaintedShape::tooLittlePaintGivesNoShape()
{
    // Scattered pixels, one in each of many cells: the cells would cover a large area, yet fewer
    // pixels than a 16x16 square are painted.
    QImage frame = clearFrame();
    const int painted = minimumClickableSide * minimumClickableSide - 1;
    for (int i = 0; i < painted; ++i)
        frame.setPixel((i % 60) * 11, (i / 60) * 23, qRgba(255, 255, 255, 255));
    QVERIFY(paintedCells(frame, frame.rect()).isEmpty());
    QVERIFY(paintsTooLittleToClick(paintedCells(frame, frame.rect())));
    frame.setPixel(719, 599, qRgba(255, 255, 255, 255));
    QVERIFY(!paintsTooLittleToClick(paintedCells(frame, frame.rect())));
    // Only the shown part counts.
    QVERIFY(paintedCells(frame, QRect(0, 0, 360, 600)).isEmpty());
}

QTEST_MAIN(TestPaintedShape)
#include "tst_painted_shape.moc"
