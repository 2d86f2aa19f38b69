/*
 * Draws the pack's still pictures in code with QPainter and returns them as images paired with
 * their file names. The three button icons share one routine that paints the round face and then
 * calls back for the glyph, while the clock is built up on its own canvas from back to front. All
 * of them start from a transparent canvas and take their strokes from one pen helper, which keeps
 * line colour and joins alike. Nothing is saved here; the paths are relative to the root the
 * caller chooses.
 */
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace demoassets {
namespace {

// The pen colour of every stroke in all four pictures, through outline().
const QColor line(0x5b, 0x33, 0x2e);
const QColor fur(0xf3, 0x9a, 0x55);
const QColor cream(0xff, 0xf5, 0xe6);
const QColor teal(0x5a, 0xb8, 0xaa);
const QColor rose(0xef, 0x5a, 0x6a);
const QColor gold(0xff, 0xc8, 0x4a);
const QColor blush(0xff, 0x9a, 0x9e);

QImage canvas(int width, int height)
{
    // A new QImage holds undefined pixels, so it is cleared before use. The premultiplied format
    // is one QPainter blends into efficiently.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPen outline(double width)
{
    // Round caps reach half the pen width past each end of a line, which matters when placing
    // short strokes.
    return QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A round cream button face with the glyph on it, so the icon reads on any background.
QImage icon(const std::function<void(QPainter &)> &glyph)
{
    QImage image = canvas(30, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outline(1.6));
    p.setBrush(cream);
    // The circle runs from 1.5 to 28.5 and the pen adds 0.8 outside it, so the rim ends at 29.3,
    // within the 30 pixels.
    p.drawEllipse(QRectF(1.5, 1.5, 27, 27));
    // The glyph is painted after the face so that it lies on top, and sets its own pen and brush;
    // otherwise it would inherit the face's.
    glyph(p);
    p.end();
    return image;
}

QImage playIcon()
{
    return icon([](QPainter &p) {
        QPainterPath triangle;
        // The corners average to (15, 15), the centre of the face, so the triangle looks balanced
        // although its box sits to the right.
        triangle.moveTo(11.5, 8.5);
        triangle.lineTo(22, 15);
        triangle.lineTo(11.5, 21.5);
        triangle.closeSubpath();
        p.setPen(outline(1.8));
        p.setBrush(teal);
        p.drawPath(triangle);
    });
}

QImage pauseIcon()
{
    return icon([](QPainter &p) {
        p.setPen(outline(1.6));
        p.setBrush(fur);
        // The bars span 9.5 to 14 and 16 to 20.5, which puts the gap of 2 around the centre at 15.
        p.drawRoundedRect(QRectF(9.5, 8.5, 4.5, 13), 1.6, 1.6);
        p.drawRoundedRect(QRectF(16, 8.5, 4.5, 13), 1.6, 1.6);
    });
}

QImage stopIcon()
{
    return icon([](QPainter &p) {
        p.setPen(outline(1.6));
        p.setBrush(rose);
        p.drawRoundedRect(QRectF(9.5, 9.5, 11, 11), 2.2, 2.2);
    });
}

// A round alarm clock in the fox girl's colours: two bells with a hammer, fox ears between them,
// a cream face at ten past ten and blushing cheeks.
QImage clockPicture()
{
    // Drawing order matters here: feet, bells and ears come first so that the case, painted later,
    // hides the parts that run behind it.
    QImage image = canvas(150, 100);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(75, 56);
    p.setPen(outline(2.4));
    // Feet.
    p.setBrush(fur.darker(115));
    p.drawEllipse(QRectF(50, 86, 14, 10));
    p.drawEllipse(QRectF(86, 86, 14, 10));
    // Bells and the hammer's arm.
    p.drawLine(QPointF(75, 20), QPointF(75, 12));
    p.setBrush(gold);
    // side mirrors one shape to the left and right. Translating before rotating turns each bell
    // about its own origin, with its top leaning outwards, and save and restore keep the second
    // bell from inheriting the first one's transform.
    for (double side : {-1.0, 1.0}) {
        p.save();
        p.translate(centre + QPointF(side * 26, -30));
        p.rotate(side * 32);
        QPainterPath dome;
        dome.moveTo(-14, 6);
        dome.cubicTo(-14, -14, 14, -14, 14, 6);
        dome.closeSubpath();
        p.drawPath(dome);
        p.restore();
    }
    p.drawEllipse(QRectF(70, 7, 10, 8));
    // Fox ears on top of the case.
    for (double side : {-1.0, 1.0}) {
        QPainterPath ear;
        ear.moveTo(centre + QPointF(side * 10, -34));
        ear.lineTo(centre + QPointF(side * 16, -48));
        ear.lineTo(centre + QPointF(side * 24, -30));
        ear.closeSubpath();
        p.setBrush(fur);
        p.drawPath(ear);
    }
    // Case and face.
    p.setBrush(fur);
    p.drawEllipse(centre, 37, 37);
    p.setBrush(cream);
    p.drawEllipse(centre, 29, 29);
    for (int hour = 0; hour < 12; ++hour) {
        const double angle = hour * M_PI / 6;
        // The angle runs clockwise from twelve, and y grows downwards, hence the minus: hour 3
        // gives (1, 0), pointing right.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        // The ticks at 12, 3, 6 and 9 start further in, at 21 instead of 24, and are thicker; all
        // end at 26, inside the face's radius of 29.
        const double inner = hour % 3 == 0 ? 21 : 24;
        p.setPen(outline(hour % 3 == 0 ? 2.4 : 1.6));
        p.drawLine(centre + direction * inner, centre + direction * 26);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(blush);
    p.drawEllipse(centre + QPointF(-16, 12), 5, 3);
    p.drawEllipse(centre + QPointF(16, 12), 5, 3);
    // Hands at ten past ten, like a smile.
    p.setPen(outline(3.2));
    // The hour hand is the shorter and thicker one, about 15 long against 19 for the minute hand.
    p.drawLine(centre, centre + QPointF(-13, -8));
    p.setPen(outline(2.4));
    p.drawLine(centre, centre + QPointF(16, -11));
    p.setPen(Qt::NoPen);
    p.setBrush(rose);
    // Drawn after the hands to cover the point where they meet.
    p.drawEllipse(centre, 3.2, 3.2);
    // A few sparkles, as if it were ringing.
    p.setPen(outline(1.6));
    p.setBrush(gold);
    for (const QPointF &spot : {QPointF(20, 30), QPointF(130, 28), QPointF(126, 74)}) {
        QPainterPath star;
        const double r = 6;
        // Each side curves from one tip to the next with the centre as control point, which pulls
        // it inwards and leaves four sharp points.
        star.moveTo(spot + QPointF(0, -r));
        star.quadTo(spot, spot + QPointF(r, 0));
        star.quadTo(spot, spot + QPointF(0, r));
        star.quadTo(spot, spot + QPointF(-r, 0));
        star.quadTo(spot, spot + QPointF(0, -r));
        p.drawPath(star);
    }
    p.end();
    return image;
}

} // namespace

QVector<PictureSpec> pictures()
{
    // Every call draws all the pictures afresh, so a caller that needs them more than once should
    // keep the result.
    return {{QStringLiteral("image/play.png"), playIcon()},
            {QStringLiteral("image/pause.png"), pauseIcon()},
            {QStringLiteral("image/stop.png"), stopIcon()},
            {QStringLiteral("image/tavelinclock.png"), clockPicture()}};
}

} // namespace demoassets
