/*
 * Paints a cartoon figure with furry ears and a tail, one frame per Pose, on a transparent image.
 * renderFrame sets up the image and drawFigure paints from back to front, so the order of its
 * calls decides what hides what. Shapes are given in fixed design coordinates, symmetric about x =
 * 360, and a head and a chest transform move them as the pose asks. The helpers share the painter
 * and leave pen, brush and often the transform changed, so each shape sets its own pen and brush
 * and drawFigure sets the transform again between parts. figureRegions measures the same paths to
 * tell where the parts lie on the canvas.
 */
#include "figure.h"

#include "shapes.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace demoassets {
namespace {

// One palette for the whole figure: few flat colours with a shade each, which a 255-colour GIF
// keeps exactly.
namespace colour {
// The nested namespace matters: drawing functions have local paths called iris, pupil, tongue or
// shoe, and the colour:: prefix keeps the two apart.
const QColor line(0x5b, 0x33, 0x2e);
const QColor fur(0xf3, 0x9a, 0x55);
const QColor furShade(0xd8, 0x76, 0x3e);
const QColor furLight(0xff, 0xc7, 0x8e);
const QColor furTip(0x7a, 0x40, 0x30);
const QColor cream(0xff, 0xf5, 0xe6);
const QColor creamShade(0xf2, 0xdb, 0xc2);
const QColor skin(0xff, 0xe9, 0xdb);
const QColor skinShade(0xf8, 0xcc, 0xb8);
const QColor blush(0xff, 0x9a, 0x9e);
const QColor blushLine(0xf0, 0x70, 0x7a);
const QColor irisDark(0x7e, 0x36, 0x16);
const QColor iris(0xd3, 0x7a, 0x2a);
const QColor irisLight(0xff, 0xc4, 0x62);
const QColor pupil(0x44, 0x1c, 0x10);
const QColor white(0xff, 0xff, 0xff);
const QColor dress(0x7c, 0xc8, 0xbd);
const QColor dressShade(0x58, 0xa8, 0x9d);
const QColor dressLight(0xa8, 0xe2, 0xd8);
const QColor collarShade(0xe2, 0xec, 0xee);
const QColor bow(0xef, 0x5a, 0x6a);
const QColor bowShade(0xc8, 0x40, 0x50);
const QColor mouth(0xb0, 0x3a, 0x48);
const QColor tongue(0xff, 0x8c, 0x94);
const QColor shoe(0x8a, 0x52, 0x40);
const QColor shoeLight(0xb0, 0x72, 0x5c);
const QColor wood(0xf5, 0xe0, 0xb8);
const QColor woodShade(0xd9, 0xb8, 0x86);
const QColor silver(0xd3, 0xd8, 0xe0);
const QColor grille(0x6a, 0x70, 0x7e);
const QColor pink(0xff, 0x9b, 0xb4);
const QColor tear(0xa6, 0xdc, 0xff);
const QColor sparkle(0xff, 0xe0, 0x70);
// drawNote picks from this list with index % 4, so a change in the number of colours needs a
// change there too.
const QColor noteColours[] = {QColor(0xff, 0x7f, 0xa3), QColor(0x62, 0xbf, 0xe8),
                              QColor(0xff, 0xbf, 0x4d), QColor(0x8f, 0xd6, 0x7a)};
} // namespace colour

constexpr double outerPen = 3.4;
constexpr double innerPen = 2.4;
// Given in design coordinates, before headLift is applied; drawFigure turns the head about it
// first and shifts the result afterwards.
const QPointF neckPivot(360, 405);
// The head is drawn this far above its design coordinates and the chest that far, which gives
// the body a little more height under the big head.
constexpr double headLift = 20;
constexpr double chestLift = 10;
// The two eye centres mirror each other: 305 + 415 = 720. drawTear places its drops from them as
// well.
const QPointF leftEyeCentre(305, 322);
const QPointF rightEyeCentre(415, 322);
const QPointF mouthCentre(360, 380);

QPen linePen(double width)
{
    return QPen(colour::line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void fillAndOutline(QPainter &p, const QPainterPath &path, const QColor &fill,
                    double width = outerPen)
{
    // The pen is centred on the path, so half of its width falls outside the shape and half
    // inside. A later fill clipped to the same path covers the inner half, which is why some
    // callers stroke the outline again at the end.
    p.setPen(linePen(width));
    p.setBrush(fill);
    p.drawPath(path);
}

void fillOnly(QPainter &p, const QPainterPath &path, const QColor &fill)
{
    // Without NoPen the pen left by the previous shape would draw a line round this one.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

void strokeOnly(QPainter &p, const QPainterPath &path, double width, const QColor &c = colour::line)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without NoBrush an open path would be filled with the last brush, as if its ends were
    // joined.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QTransform mirrored()
{
    // Maps x to 720 - x and leaves y alone, so 305 becomes 415. Applying it twice gives back the
    // starting point, which drawBodice relies on.
    return QTransform(-1, 0, 0, 1, 720, 0);
}

QTransform rotatedAbout(const QPointF &centre, double degrees)
{
    QTransform t;
    // QTransform applies the call made last to a point first: the centre moves to the origin, the
    // turn happens there, and the first translate moves it back. Positive degrees turn clockwise
    // on screen, as y grows downwards.
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}

// ---- head -------------------------------------------------------------------------------------

QPainterPath facePath()
{
    // The chin is at y 407 and the sides mirror each other about x = 360. The upper part runs up
    // under the hair, which drawFringe paints later.
    QPainterPath face;
    face.moveTo(250, 255);
    face.cubicTo(246, 332, 296, 404, 360, 407);
    face.cubicTo(424, 404, 474, 332, 470, 255);
    face.cubicTo(468, 190, 252, 190, 250, 255);
    return face;
}

QPainterPath backHairPath()
{
    // The points go from the top down the left side and back up the right. Each point on the right
    // is 720 minus its partner's x at the same y, so a change on one side needs the same on the
    // other.
    return smoothClosed({{360, 166}, {270, 180}, {226, 240}, {214, 320}, {216, 400}, {230, 452},
                         {222, 488}, {256, 474}, {278, 486}, {300, 452}, {330, 438}, {360, 442},
                         {390, 438}, {420, 452}, {442, 486}, {464, 474}, {498, 488}, {490, 452},
                         {504, 400}, {506, 320}, {494, 240}, {450, 180}});
}

// The left ear in the neutral pose; the right ear is its mirror image.
QPainterPath earPath()
{
    QPainterPath ear;
    // The tip is at (226, 66). The straight closing edge at the base needs no care, as the face
    // and fringe are painted after the ears and cover it.
    ear.moveTo(262, 226);
    ear.cubicTo(238, 190, 220, 126, 226, 66);
    ear.cubicTo(262, 86, 312, 128, 338, 192);
    ear.closeSubpath();
    return ear;
}

QPainterPath innerEarPath()
{
    QPainterPath inner;
    inner.moveTo(270, 218);
    inner.cubicTo(252, 186, 240, 140, 242, 98);
    inner.cubicTo(268, 118, 302, 150, 322, 198);
    inner.closeSubpath();
    return inner;
}

// Close to the middle of the ear's base, which runs from (262, 226) to (338, 192), so a turning
// ear stays attached to the head.
const QPointF earRoot(298, 208);

void drawEar(QPainter &p, const QTransform &base, double outward, bool right)
{
    // The turn comes before the mirroring, so one sign serves both ears: an outward value of 10
    // turns the left ear 10 degrees anticlockwise, and the mirror makes that clockwise for the
    // right one. The base transform is applied last and carries the ear along with the head.
    QTransform t = rotatedAbout(earRoot, -outward);
    if (right)
        t = t * mirrored();
    p.setTransform(t * base);
    const QPainterPath ear = earPath();
    fillAndOutline(p, ear, colour::fur);
    // The clip lets the dark patch be drawn larger than the ear, with just its lower, tufted edge
    // showing. restore drops the clip, which would otherwise cut the shapes that follow.
    p.save();
    p.setClipPath(ear);
    // Dark fur on the tip, with a soft edge of tufts.
    fillOnly(p, fluffyClosed({{200, 40}, {300, 40}, {280, 98}, {248, 108}, {222, 118}}, 0.25),
             colour::furTip);
    p.restore();
    const QPainterPath inner = innerEarPath();
    fillAndOutline(p, inner, colour::cream, innerPen);
    p.save();
    p.setClipPath(inner);
    fillOnly(p, smoothClosed({{238, 96}, {262, 118}, {276, 160}, {262, 210}, {240, 170}}),
             colour::creamShade);
    p.restore();
    // Tufts of light fur at the opening.
    strokeOnly(p, smoothOpen({{284, 214}, {278, 182}, {268, 166}}), 2.0);
    strokeOnly(p, smoothOpen({{300, 212}, {298, 186}, {290, 170}}), 2.0);
}

// The top of the head: a dome whose lower edge the fringe's locks hang from.
QPainterPath crownPath()
{
    QPainterPath crown;
    crown.moveTo(224, 336);
    crown.cubicTo(208, 250, 256, 164, 360, 162);
    crown.cubicTo(464, 164, 512, 250, 496, 336);
    // This curve is the lower edge. It rises to y 234 in the middle, a little below the line at y
    // 226 where lockPath starts the locks, so the crown reaches past their roots.
    crown.cubicTo(476, 200, 244, 200, 224, 336);
    crown.closeSubpath();
    return crown;
}

struct Lock
{
    double rootLeft, rootRight; // x of the lock's root, inside the crown
    QPointF tip;
};

// The locks of the fringe, outermost first so that the middle ones lie on top.
QVector<Lock> fringeLocks()
{
    QVector<Lock> left = {{238, 284, {240, 356}},
                          {250, 314, {270, 330}},
                          {282, 344, {298, 300}},
                          {316, 370, {336, 310}}};
    // The loop reads left and appends to locks, since growing the list being walked could
    // invalidate the loop. Mirroring also swaps the root's ends, so that rootLeft stays the
    // smaller: 238 to 284 becomes 436 to 482.
    QVector<Lock> locks = left;
    for (const Lock &lock : left)
        locks.append(
                {720 - lock.rootRight, 720 - lock.rootLeft, {720 - lock.tip.x(), lock.tip.y()}});
    // The middle lock has no mirror image and comes last, so it lies on top of the eight others.
    locks.append({340, 392, {366, 300}});
    return locks;
}

QPainterPath lockPath(const Lock &lock)
{
    // The root line is the same for all locks and must stay above the crown's lower edge, or gaps
    // would open between the hair and the crown. The sweep is -1 when the tip lies left of the
    // root's middle: the outermost left lock has its middle at 261 and its tip at 240. The central
    // lock has both at 366 and so takes +1.
    const double rootY = 226;
    const QPointF a(lock.rootLeft, rootY), b(lock.rootRight, rootY);
    // Both edges bow the same way, so the lock sweeps towards its tip like a comma.
    const double sweep = lock.tip.x() < (a.x() + b.x()) / 2 ? -1 : 1;
    QPainterPath path;
    path.moveTo(a);
    path.cubicTo(QPointF(a.x() - sweep * 2, lerp(rootY, lock.tip.y(), 0.55)),
                 QPointF(lock.tip.x() - sweep * 6, lock.tip.y() - 18), lock.tip);
    path.cubicTo(QPointF(lock.tip.x() + sweep * 2, lock.tip.y() - 24),
                 QPointF(b.x() + sweep * 4, lerp(rootY, lock.tip.y(), 0.5)), b);
    path.closeSubpath();
    return path;
}

// Everything in front of the face: the crown, the fringe's locks and the two side locks.
QPainterPath fringePath()
{
    // Merges the crown and the nine locks into one outline. drawFace uses it for the shadow on the
    // forehead and figureRegions for the size of the hair; drawFringe paints the pieces one by one
    // instead, to get a line between the locks.
    QPainterPath all = crownPath();
    for (const Lock &lock : fringeLocks())
        all = all.united(lockPath(lock));
    return all;
}

QPainterPath sideLockPath()
{
    QPainterPath lock;
    // This is the left lock, hanging from the temple to a tip at (250, 456). drawFringe mirrors it
    // for the right.
    lock.moveTo(232, 270);
    lock.cubicTo(214, 340, 220, 410, 250, 456);
    lock.cubicTo(262, 420, 270, 350, 272, 290);
    lock.closeSubpath();
    return lock;
}

void drawFringe(QPainter &p, const QTransform &head)
{
    const QPainterPath lock = sideLockPath();
    // The mirror stands before the head transform, so it acts in design coordinates, where the
    // axis is x = 360. The other way round, a tilted or shifted head would throw the right lock
    // out of place.
    for (const QTransform &side : {QTransform(), mirrored()}) {
        p.setTransform(side * head);
        fillAndOutline(p, lock, colour::fur);
        p.save();
        p.setClipPath(lock);
        fillOnly(p, smoothClosed({{258, 300}, {276, 300}, {266, 410}, {250, 458}, {250, 380}}),
                 colour::furShade);
        p.restore();
        strokeOnly(p, smoothOpen({{246, 320}, {240, 380}, {248, 430}}), 1.8, colour::furShade);
    }
    p.setTransform(head);
    // The order of the list is the stacking order, as each lock's fill covers part of the ones
    // before it.
    for (const Lock &each : fringeLocks()) {
        const QPainterPath path = lockPath(each);
        fillAndOutline(p, path, colour::fur, innerPen + 0.6);
    }
    // The crown covers the roots of the locks; only its outer edge is outlined.
    const QPainterPath crown = crownPath();
    fillOnly(p, crown, colour::fur);
    p.save();
    p.setClipPath(crown);
    // The two strokes are separate subpaths, which leaves a gap in the shine between x 340 and
    // 380.
    QPainterPath gloss;
    gloss.moveTo(262, 214);
    gloss.quadTo(300, 190, 340, 186);
    gloss.moveTo(380, 186);
    gloss.quadTo(420, 190, 458, 214);
    p.setPen(QPen(colour::furLight, 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(gloss);
    p.restore();
    // These are the first two curves of crownPath without its lower edge, so that no line
    // separates the crown from the locks. Both places must be changed together.
    QPainterPath dome;
    dome.moveTo(224, 336);
    dome.cubicTo(208, 250, 256, 164, 360, 162);
    dome.cubicTo(464, 164, 512, 250, 496, 336);
    strokeOnly(p, dome, outerPen);
    strokeOnly(p, smoothOpen({{326, 196}, {316, 222}, {314, 236}}), 2.0, colour::furShade);
    strokeOnly(p, smoothOpen({{396, 196}, {406, 222}, {408, 236}}), 2.0, colour::furShade);
}

void drawAhoge(QPainter &p, const QTransform &head, double sway)
{
    // The tuft turns about a point at its own root and then follows the head. It has to be painted
    // after drawFringe, so that its fill hides the stretch of dome outline it grows from.
    p.setTransform(rotatedAbout(QPointF(356, 168), sway) * head);
    // The fill reaches down into the crown so that no line closes the tuft off at its root.
    QPainterPath sides;
    sides.moveTo(347, 167);
    sides.cubicTo(340, 140, 362, 118, 390, 124);
    sides.cubicTo(372, 132, 364, 148, 369, 165);
    QPainterPath tuft = sides;
    tuft.lineTo(372, 180);
    tuft.lineTo(346, 180);
    tuft.closeSubpath();
    fillOnly(p, tuft, colour::fur);
    strokeOnly(p, sides, innerPen + 0.4);
}

// ---- face -------------------------------------------------------------------------------------

void drawOpenEye(QPainter &p, const QPointF &c, const QPointF &look, double open, bool right)
{
    // Offsets multiplied by side are mirrored between the eyes. Those without it, such as the gaze
    // and the highlights, point the same way in both.
    const double side = right ? 1 : -1; // towards the outer corner
    QPainterPath white;
    white.moveTo(c + QPointF(-side * 27, -4));
    white.cubicTo(c + QPointF(-side * 24, -34), c + QPointF(side * 24, -36),
                  c + QPointF(side * 29, -8));
    white.cubicTo(c + QPointF(side * 31, 22), c + QPointF(side * 16, 36), c + QPointF(0, 36));
    white.cubicTo(c + QPointF(-side * 16, 36), c + QPointF(-side * 29, 22),
                  c + QPointF(-side * 27, -4));
    const double top = c.y() - 30;
    // The lid's y runs from c.y - 30 at open = 1 down to c.y + 34 at open = 0. Half open puts it
    // at c.y + 2, just past the middle of the eye.
    const double lid = top + (1 - open) * 64;

    p.save();
    QPainterPath visible;
    visible.addRect(QRectF(c.x() - 44, lid, 88, 90));
    // The clip is the white of the eye cut off above the lid, so closing the eye hides the white
    // and the pupil from the top without changing their shapes.
    p.setClipPath(white.intersected(visible));
    fillOnly(p, white, colour::white);
    // A look of (1, 0) shifts the iris 6 pixels to the right in both eyes. With no look it rests 5
    // pixels below the eye's centre.
    const QPointF irisCentre = c + QPointF(look.x() * 6, 5 + look.y() * 5);
    QPainterPath iris;
    iris.addEllipse(irisCentre, 22, 30);
    fillOnly(p, iris, colour::iris);
    p.save();
    p.setClipPath(iris);
    fillOnly(p,
             smoothClosed({irisCentre + QPointF(-26, -36), irisCentre + QPointF(26, -36),
                           irisCentre + QPointF(26, -6), irisCentre + QPointF(0, -1),
                           irisCentre + QPointF(-26, -6)}),
             colour::irisDark);
    QPainterPath lower;
    lower.addEllipse(irisCentre + QPointF(0, 24), 16, 11);
    fillOnly(p, lower, colour::irisLight);
    p.restore();
    strokeOnly(p, iris, 1.8, colour::irisDark);
    QPainterPath pupil;
    pupil.addEllipse(irisCentre + QPointF(0, 1), 9.5, 15);
    fillOnly(p, pupil, colour::pupil);
    QPainterPath shine;
    // The large highlight sits up and to the left in both eyes, as light from one side would put
    // it.
    shine.addEllipse(irisCentre + QPointF(-8, -11), 8, 10);
    shine.addEllipse(irisCentre + QPointF(10, 14), 4, 4);
    shine.addEllipse(irisCentre + QPointF(-12, 10), 2.2, 2.2);
    fillOnly(p, shine, colour::white);
    // The lid's shadow on the eye.
    fillOnly(p,
             smoothClosed({QPointF(c.x() - 34, lid - 4), QPointF(c.x() + 34, lid - 4),
                           QPointF(c.x() + 34, lid + 6), QPointF(c.x(), lid + 10),
                           QPointF(c.x() - 34, lid + 6)}),
             QColor(0xe8, 0xd8, 0xdc));
    p.restore();

    // The upper lash line follows the lid and ends in a flick at the outer corner.
    const double drop = (lid - top) * 0.85;
    QPainterPath lash;
    // The corners take part of the drop and the middle takes the whole, so the lash flattens as
    // the lid comes down. Half open the drop is 27.2: the inner corner sinks from -3 to about 6.5,
    // while the curve's inner control point goes from -35 to -7.8.
    const QPointF inner = c + QPointF(-side * 27, -3 + drop * 0.35);
    const QPointF outer = c + QPointF(side * 30, -7 + drop * 0.4);
    lash.moveTo(inner);
    lash.cubicTo(c + QPointF(-side * 22, -35 + drop), c + QPointF(side * 22, -37 + drop), outer);
    lash.quadTo(outer + QPointF(side * 4, -2), outer + QPointF(side * 9, -9));
    strokeOnly(p, lash, 5.6);
    // The lower lash is left out once the lid has come halfway down.
    if (open > 0.5) {
        QPainterPath under;
        under.moveTo(c + QPointF(side * 20, 28));
        under.quadTo(c + QPointF(side * 12, 36), c + QPointF(side * 2, 36.5));
        strokeOnly(p, under, 2.0);
    }
}

void drawClosedEye(QPainter &p, const QPointF &c, EyeShape shape, bool right)
{
    const double side = right ? 1 : -1;
    QPainterPath path;
    switch (shape) {
    case EyeShape::Happy:
        // A plain arch that needs no mirroring, unlike the two shapes below.
        path.moveTo(c + QPointF(-22, 10));
        path.quadTo(c + QPointF(0, -18), c + QPointF(22, 10));
        break;
    case EyeShape::Wink:
        // Two strokes start at the outer corner and meet near the inner one, so the wink's point
        // faces the nose on either side.
        path.moveTo(c + QPointF(side * 20, -12));
        path.quadTo(c + QPointF(-side * 4, 0), c + QPointF(-side * 18, 4));
        path.moveTo(c + QPointF(side * 20, 16));
        path.quadTo(c + QPointF(-side * 4, 8), c + QPointF(-side * 18, 4));
        break;
    default:
        // A curve that sags in the middle, with a short lash at the outer corner. Shapes without a
        // case of their own end up here.
        path.moveTo(c + QPointF(-23, 4));
        path.quadTo(c + QPointF(0, 20), c + QPointF(23, 4));
        path.moveTo(c + QPointF(side * 23, 4));
        path.lineTo(c + QPointF(side * 29, 0));
        break;
    }
    strokeOnly(p, path, 5.0);
}

void drawEye(QPainter &p, const QPointF &c, const Eye &eye, const QPointF &look, bool right)
{
    // Below this limit the lid has come down more than 56 of its 64 pixels and just a sliver of
    // the eye would be left, so a blink passes to the closed drawing. An Open shape is handed on
    // as Closed.
    if (eye.shape == EyeShape::Open && eye.open > 0.12)
        drawOpenEye(p, c, look, eye.open, right);
    else
        drawClosedEye(p, c, eye.shape == EyeShape::Open ? EyeShape::Closed : eye.shape, right);
}

void drawBlush(QPainter &p, double amount)
{
    // Even a tiny amount would show, as the tint starts at an alpha of 0.35. The early return is
    // what makes the blush vanish. At amount 1 the alpha is 0.75.
    if (amount <= 0.01)
        return;
    QColor tint = colour::blush;
    tint.setAlphaF(0.35 + 0.4 * amount);
    for (const QPointF &c : {QPointF(276, 364), QPointF(444, 364)}) {
        QPainterPath cheek;
        cheek.addEllipse(c, 24, 12);
        fillOnly(p, cheek, tint);
        QPainterPath hatch;
        // Three short slanted lines, 9 pixels apart. Their colour does not fade with the amount.
        for (int i = -1; i <= 1; ++i) {
            hatch.moveTo(c + QPointF(i * 9 - 3, 4));
            hatch.lineTo(c + QPointF(i * 9 + 3, -4));
        }
        strokeOnly(p, hatch, 1.8, colour::blushLine);
    }
}

void drawMouth(QPainter &p, Mouth mouth, double open)
{
    const QPointF c = mouthCentre;
    QPainterPath path;
    // The cases that return have a fixed shape and ignore open. Open and Laugh leave the switch
    // and share the drawing below it.
    switch (mouth) {
    case Mouth::Smile: {
        path.moveTo(c + QPointF(-11, -2));
        path.quadTo(c + QPointF(0, 8), c + QPointF(11, -2));
        strokeOnly(p, path, 2.6);
        // The small tooth goes on after the line of the smile, so its fill covers the part of the
        // line beneath it.
        QPainterPath fang;
        fang.moveTo(c + QPointF(3, 2.5));
        fang.lineTo(c + QPointF(7.5, 0.8));
        fang.lineTo(c + QPointF(6.2, 6.5));
        fang.closeSubpath();
        fillAndOutline(p, fang, colour::white, 1.4);
        return;
    }
    case Mouth::Cat:
        path.moveTo(c + QPointF(-13, -1));
        path.quadTo(c + QPointF(-7, 7), c + QPointF(0, 0));
        path.quadTo(c + QPointF(7, 7), c + QPointF(13, -1));
        strokeOnly(p, path, 2.6);
        return;
    case Mouth::Frown:
        path.moveTo(c + QPointF(-9, 5));
        path.quadTo(c + QPointF(0, -3), c + QPointF(9, 5));
        strokeOnly(p, path, 2.6);
        return;
    case Mouth::Pout:
        path.moveTo(c + QPointF(-10, 2));
        path.quadTo(c + QPointF(-5, -2), c + QPointF(0, 2));
        path.quadTo(c + QPointF(5, 6), c + QPointF(10, 1));
        strokeOnly(p, path, 2.6);
        return;
    case Mouth::Round:
        path.addEllipse(c + QPointF(0, 3), 6.5, 7.5);
        fillAndOutline(p, path, colour::mouth, 2.4);
        return;
    case Mouth::Open:
    case Mouth::Laugh:
        break;
    }
    // The width is measured from the middle to one corner. An Open mouth grows from 9 by 4 at open
    // = 0 to 13 by 18 at open = 1, while Laugh has a fixed size and does not follow open.
    const double width = mouth == Mouth::Laugh ? 17 : 9 + 4 * open;
    const double depth = mouth == Mouth::Laugh ? 24 : 4 + 14 * open;
    path.moveTo(c + QPointF(-width, -2));
    path.quadTo(c + QPointF(0, 2), c + QPointF(width, -2));
    path.cubicTo(c + QPointF(width * 0.9, depth * 0.9), c + QPointF(-width * 0.9, depth * 0.9),
                 c + QPointF(-width, -2));
    fillOnly(p, path, colour::mouth);
    p.save();
    p.setClipPath(path);
    QPainterPath tongue;
    // The tongue is lower and larger than the mouth leaves room for, and the clip cuts it to the
    // opening. The outline comes last, to lie over the tongue's edge.
    tongue.addEllipse(c + QPointF(0, depth * 0.78), width * 0.72, depth * 0.42);
    fillOnly(p, tongue, colour::tongue);
    p.restore();
    strokeOnly(p, path, 2.4);
}

void drawBrows(QPainter &p, double brows)
{
    // Values near zero mean a neutral face, which has no brows at all.
    if (std::abs(brows) < 0.05)
        return;
    for (bool right : {false, true}) {
        const double side = right ? 1 : -1;
        // Positive values lift the whole brow by up to 5 pixels at 1. The max keeps negative ones
        // from lowering it, as those bend the brow instead: at -1 the inner end is at y 272 and
        // the outer at 285.
        const QPointF c(360 + side * 56, 280 - 5 * std::max(0.0, brows));
        QPainterPath brow;
        if (brows < 0) {
            // Worried: the inner ends rise.
            brow.moveTo(c + QPointF(-side * 15, -8 * -brows));
            brow.quadTo(c + QPointF(0, -4), c + QPointF(side * 16, 5 * -brows));
        } else {
            brow.moveTo(c + QPointF(-side * 15, 2));
            brow.quadTo(c + QPointF(0, -7), c + QPointF(side * 16, 1));
        }
        strokeOnly(p, brow, 4.6);
    }
}

void drawTear(QPainter &p, double run)
{
    for (bool right : {false, true}) {
        const double side = right ? 1 : -1;
        // The drop starts 30 pixels below the eye's centre, towards the outer corner, and has slid
        // down to 56 when run reaches 1.
        const QPointF c
                = (right ? rightEyeCentre : leftEyeCentre) + QPointF(side * 20, 30 + run * 26);
        QPainterPath drop;
        drop.moveTo(c + QPointF(0, -11));
        drop.cubicTo(c + QPointF(4, -4), c + QPointF(7, 1), c + QPointF(7, 4));
        drop.cubicTo(c + QPointF(7, 9), c + QPointF(-7, 9), c + QPointF(-7, 4));
        drop.cubicTo(c + QPointF(-7, 1), c + QPointF(-4, -4), c + QPointF(0, -11));
        fillAndOutline(p, drop, colour::tear, 2.0);
        QPainterPath glint;
        glint.addEllipse(c + QPointF(-2.5, 3), 1.8, 2.4);
        fillOnly(p, glint, colour::white);
    }
}

void drawFace(QPainter &p, const QTransform &head, const Pose &pose)
{
    p.setTransform(head);
    const QPainterPath face = facePath();
    fillAndOutline(p, face, colour::skin);
    // The shadow is the hair's own shape moved down by 10 pixels and cut to the face. drawFringe
    // later covers most of it, leaving a strip under the locks. It is painted before the eyes and
    // the blush so as not to darken them.
    p.save();
    p.setClipPath(face);
    // The fringe's shadow on the forehead.
    fillOnly(p, fringePath().translated(0, 10), colour::skinShade);
    p.restore();
    drawBlush(p, pose.blush);
    drawEye(p, leftEyeCentre, pose.leftEye, pose.look, false);
    drawEye(p, rightEyeCentre, pose.rightEye, pose.look, true);
    QPainterPath nose;
    nose.moveTo(358, 358);
    nose.lineTo(362, 359);
    strokeOnly(p, nose, 2.2, colour::blushLine);
    drawMouth(p, pose.mouth, pose.mouthOpen);
}

// ---- body -------------------------------------------------------------------------------------

QPainterPath tailPath()
{
    return fluffyClosed({{402, 500},
                         {450, 474},
                         {494, 428},
                         {522, 378},
                         {542, 334},
                         {566, 306},
                         {596, 330},
                         {616, 382},
                         {618, 444},
                         {598, 500},
                         {558, 540},
                         {500, 562},
                         {440, 562},
                         {404, 546}},
                        0.22);
}

// The pivot is near the tail's left end, where the skirt painted later covers it, so the tail can
// swing without its base showing.
const QPointF tailRoot(414, 528);

void drawTail(QPainter &p, double sway)
{
    // This replaces the painter's transform instead of adding to it: the tail follows neither the
    // head nor the chest and stays still while the figure breathes.
    p.setTransform(rotatedAbout(tailRoot, sway));
    const QPainterPath tail = tailPath();
    fillOnly(p, tail, colour::fur);
    p.save();
    p.setClipPath(tail);
    // This patch and the next reach well outside the tail. The clip trims them, so what shows of
    // their own outline is the ragged border across the fur.
    fillOnly(p,
             fluffyClosed({{420, 560},
                           {470, 520},
                           {540, 500},
                           {600, 470},
                           {640, 520},
                           {600, 600},
                           {420, 600}},
                          0.2),
             colour::furShade);
    fillOnly(p,
             fluffyClosed({{520, 300},
                           {640, 300},
                           {640, 400},
                           {604, 404},
                           {574, 386},
                           {546, 380},
                           {520, 368}},
                          0.25),
             colour::cream);
    p.restore();
    // The outline follows the patches, which would otherwise cover its inner half.
    strokeOnly(p, tail, outerPen);
    strokeOnly(p, smoothOpen({{470, 500}, {520, 470}, {560, 420}}), 2.0, colour::furShade);
}

QPainterPath skirtPath()
{
    QPainterPath skirt;
    skirt.moveTo(322, 478);
    skirt.cubicTo(304, 498, 278, 522, 258, 550);
    // The hem has five scallops, 39 pixels wide except for the 48 of the middle one, so it stays
    // symmetric about 360. The control points at y 562 pull each down to y 556 at its lowest.
    const double hem[] = {258, 297, 336, 384, 423, 462};
    for (int i = 1; i < int(std::size(hem)); ++i)
        skirt.quadTo(QPointF((hem[i - 1] + hem[i]) / 2, 562), QPointF(hem[i], 550));
    skirt.cubicTo(442, 522, 416, 498, 398, 478);
    skirt.closeSubpath();
    return skirt;
}

void drawLegs(QPainter &p)
{
    for (const QTransform &side : {QTransform(), mirrored()}) {
        // The transform is set outright, so the legs ignore breathing and the feet stay on the
        // ground.
        p.setTransform(side);
        QPainterPath leg;
        // The top of the leg, at y 540, lies under the skirt, and the shoe painted next covers the
        // foot end.
        leg.addRoundedRect(QRectF(334, 540, 20, 46), 8, 8);
        fillAndOutline(p, leg, colour::white, innerPen);
        QPainterPath shoe;
        shoe.moveTo(350, 578);
        shoe.cubicTo(352, 596, 340, 597, 328, 596);
        shoe.cubicTo(314, 596, 316, 582, 326, 578);
        shoe.quadTo(338, 574, 350, 578);
        fillAndOutline(p, shoe, colour::shoe, innerPen + 0.6);
        QPainterPath shine;
        shine.addEllipse(QPointF(330, 584), 5, 2.2);
        fillOnly(p, shine, colour::shoeLight);
    }
    // drawSkirt sets no transform of its own and would be mirrored without this reset.
    p.setTransform(QTransform());
}

void drawSkirt(QPainter &p)
{
    // A frill of petticoat under the hem.
    QPainterPath frill;
    frill.moveTo(256, 546);
    // Ten scallops of 20.8 pixels run from x 256 to 464, just past the skirt's hem on both sides.
    // The skirt covers the straight top edge at y 530.
    for (int i = 0; i < 10; ++i) {
        const double x0 = 256 + i * 20.8;
        frill.quadTo(QPointF(x0 + 10.4, 572), QPointF(x0 + 20.8, 550));
    }
    frill.lineTo(440, 530);
    frill.lineTo(280, 530);
    frill.closeSubpath();
    fillAndOutline(p, frill, colour::white, innerPen);
    const QPainterPath skirt = skirtPath();
    fillAndOutline(p, skirt, colour::dress);
    p.save();
    p.setClipPath(skirt);
    for (double x : {300.0, 360.0, 420.0}) {
        QPainterPath fold;
        // The top of a fold is moved 70 percent of the way to the middle, so the folds spread out
        // from the waist: the left one starts at x 342 and falls towards 300.
        fold.moveTo(x + (360 - x) * 0.7, 480);
        fold.lineTo(x + 14, 562);
        fold.lineTo(x - 4, 562);
        fold.closeSubpath();
        fillOnly(p, fold, colour::dressShade);
    }
    QPainterPath band;
    band.addRect(QRectF(240, 536, 240, 6));
    fillOnly(p, band, colour::white);
    p.restore();
    // The folds and the band cover the inner half of the outline, so it is drawn once more on top.
    strokeOnly(p, skirt, outerPen);
}

QPainterPath bodicePath()
{
    QPainterPath bodice;
    bodice.moveTo(330, 422);
    bodice.cubicTo(306, 424, 296, 432, 296, 448);
    bodice.lineTo(318, 498);
    bodice.quadTo(360, 504, 402, 498);
    bodice.lineTo(424, 448);
    bodice.cubicTo(424, 432, 414, 424, 390, 422);
    bodice.closeSubpath();
    return bodice;
}

void drawBodice(QPainter &p)
{
    QPainterPath neck;
    // The neck goes first: its lower end disappears under the bodice, and the head painted later
    // covers its upper end.
    neck.addRect(QRectF(344, 380, 32, 50));
    fillAndOutline(p, neck, colour::skin, innerPen);
    QPainterPath chinShadow;
    chinShadow.addEllipse(QPointF(360, 388), 22, 14);
    p.save();
    p.setClipPath(neck);
    fillOnly(p, chinShadow, colour::skinShade);
    p.restore();

    const QPainterPath bodice = bodicePath();
    fillAndOutline(p, bodice, colour::dress);
    p.save();
    p.setClipPath(bodice);
    fillOnly(p, smoothClosed({{300, 440}, {318, 446}, {330, 500}, {300, 500}}), colour::dressShade);
    QPainterPath belt;
    belt.addRect(QRectF(300, 488, 120, 14));
    fillOnly(p, belt, colour::dressShade);
    p.restore();
    strokeOnly(p, bodice, outerPen);
    QPainterPath beltLine;
    beltLine.moveTo(314, 489);
    beltLine.quadTo(360, 495, 406, 489);
    strokeOnly(p, beltLine, 2.0);

    // A round white collar in two flaps and a ribbon bow.
    for (const QTransform &side : {QTransform(), mirrored()}) {
        // Putting side in front mirrors the flap in design coordinates and keeps the chest's
        // movement.
        p.setTransform(side * p.transform());
        QPainterPath flap;
        flap.moveTo(360, 428);
        flap.cubicTo(350, 420, 332, 420, 322, 424);
        flap.cubicTo(318, 440, 332, 452, 348, 450);
        flap.quadTo(358, 448, 360, 440);
        flap.closeSubpath();
        fillAndOutline(p, flap, colour::white, innerPen);
        // Mirroring a second time cancels the first, since 720 - (720 - x) is x. The bow below is
        // thus drawn in the transform the caller set.
        p.setTransform(side * p.transform());
    }
    QPainterPath loops;
    loops.moveTo(360, 440);
    loops.cubicTo(348, 426, 330, 432, 336, 446);
    loops.cubicTo(340, 454, 352, 450, 360, 440);
    loops.moveTo(360, 440);
    loops.cubicTo(372, 426, 390, 432, 384, 446);
    loops.cubicTo(380, 454, 368, 450, 360, 440);
    QPainterPath tails;
    // The path is left open between its two top ends, so no line is drawn there.
    tails.moveTo(356, 442);
    tails.lineTo(344, 466);
    tails.lineTo(352, 462);
    tails.lineTo(356, 468);
    tails.lineTo(360, 444);
    tails.lineTo(364, 468);
    tails.lineTo(368, 462);
    tails.lineTo(376, 466);
    tails.lineTo(364, 442);
    // Tails, loops and knot are painted in this order so that the knot hides where the others
    // meet.
    fillAndOutline(p, tails, colour::bowShade, innerPen);
    fillAndOutline(p, loops, colour::bow, innerPen);
    QPainterPath knot;
    knot.addEllipse(QPointF(360, 441), 5, 5);
    fillAndOutline(p, knot, colour::bow, innerPen);
}

void drawSleeve(QPainter &p, bool right)
{
    const double side = right ? 1 : -1;
    // The sleeves sit 62 pixels either side of the middle, at x 298 and 422, around the shoulder
    // points the arms start from. They are painted after the rear arms to cover the upper ends.
    const QPointF c(360 + side * 62, 448);
    QPainterPath sleeve;
    sleeve.moveTo(c + QPointF(-side * 18, -22));
    sleeve.cubicTo(c + QPointF(side * 20, -28), c + QPointF(side * 30, 4),
                   c + QPointF(side * 18, 18));
    sleeve.lineTo(c + QPointF(-side * 6, 16));
    sleeve.cubicTo(c + QPointF(-side * 18, 8), c + QPointF(-side * 22, -10),
                   c + QPointF(-side * 18, -22));
    fillAndOutline(p, sleeve, colour::dress);
    QPainterPath cuff;
    cuff.moveTo(c + QPointF(-side * 8, 12));
    cuff.quadTo(c + QPointF(side * 6, 22), c + QPointF(side * 19, 14));
    p.setPen(QPen(colour::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cuff);
    QPainterPath crease;
    crease.moveTo(c + QPointF(side * 2, -16));
    crease.quadTo(c + QPointF(side * 10, -4), c + QPointF(side * 6, 8));
    strokeOnly(p, crease, 1.8, colour::dressShade);
}

// An arm from the shoulder through the elbow to the hand, drawn as a tapered limb with a round
// hand at its end.
void drawArm(QPainter &p, const QPointF &shoulder, const QPointF &elbow, const QPointF &hand,
             double handRadius = 11)
{
    QPainterPath limb = smoothOpen({shoulder, elbow, hand});
    QPainterPathStroker stroker;
    stroker.setWidth(15);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The stroker turns the centre line into a closed outline 15 pixels wide. Uniting it with the
    // palm before painting gives the arm one continuous edge, with no line across the wrist.
    QPainterPath arm = stroker.createStroke(limb);
    QPainterPath palm;
    palm.addEllipse(hand, handRadius, handRadius * 0.95);
    arm = arm.united(palm);
    fillAndOutline(p, arm, colour::skin, innerPen + 0.4);
}

void drawWavingHand(QPainter &p, double swing)
{
    const QPointF elbow(256, 428);
    const QTransform forearm = rotatedAbout(elbow, swing);
    // Swinging the forearm moves the wrist while the elbow stays put. The hand radius of 0.1 hides
    // the round hand inside the arm's rounded end, because the open palm is drawn separately.
    const QPointF wrist = forearm.map(QPointF(238, 384));
    drawArm(p, QPointF(300, 448), elbow, wrist, 0.1);
    // An open palm turned to the viewer, with its fingers together and the thumb apart.
    const QTransform saved = p.transform();
    // The palm first turns about the wrist in design coordinates, then follows the forearm, then
    // the chest. Both turns add up, so the hand swings further than the arm: a swing of 10 tilts
    // it by 2 + 10 = 12 degrees.
    p.setTransform(rotatedAbout(QPointF(238, 384), swing - 8) * forearm * saved);
    QPainterPath palm;
    palm.moveTo(226, 388);
    palm.cubicTo(220, 370, 220, 352, 224, 342);
    palm.cubicTo(228, 332, 250, 330, 254, 342);
    palm.cubicTo(258, 354, 256, 366, 254, 372);
    palm.cubicTo(262, 364, 270, 366, 266, 374);
    palm.cubicTo(262, 382, 256, 390, 248, 394);
    palm.cubicTo(240, 398, 230, 396, 226, 388);
    fillAndOutline(p, palm, colour::skin, innerPen);
    QPainterPath fingers;
    // Three lines split the top of the palm into four fingers.
    fingers.moveTo(231, 338);
    fingers.lineTo(232, 354);
    fingers.moveTo(239, 335);
    fingers.lineTo(239, 353);
    fingers.moveTo(247, 337);
    fingers.lineTo(246, 354);
    strokeOnly(p, fingers, 1.6);
    // The caller draws the sleeve next and needs its own transform back.
    p.setTransform(saved);
}

void drawRecorder(QPainter &p)
{
    const QTransform saved = p.transform();
    // The recorder turns about its mouthpiece, so that end stays put. With the lifts applied, the
    // pivot is at y 362 and the mouth's centre at 360 in a neutral pose, so a change to either
    // lift pulls them apart.
    p.setTransform(rotatedAbout(QPointF(360, 372), -8) * saved);
    QPainterPath body;
    body.moveTo(355, 368);
    body.quadTo(360, 364, 365, 368);
    body.lineTo(366, 380);
    body.lineTo(368, 500);
    body.quadTo(376, 516, 372, 522);
    body.lineTo(348, 522);
    body.quadTo(344, 516, 352, 500);
    body.closeSubpath();
    fillAndOutline(p, body, colour::wood, innerPen + 0.4);
    QPainterPath rings;
    rings.addRect(QRectF(352, 404, 16, 6));
    rings.addRect(QRectF(352, 486, 16, 6));
    fillAndOutline(p, rings, colour::woodShade, 1.6);
    QPainterPath holes;
    for (int i = 0; i < 5; ++i)
        holes.addEllipse(QPointF(360, 420 + i * 13), 2.6, 2.6);
    fillOnly(p, holes, colour::line);
    // The arms drawn next must not be tilted along with the instrument.
    p.setTransform(saved);
}

void drawMicrophone(QPainter &p)
{
    QPainterPath handle;
    handle.moveTo(398, 398);
    handle.lineTo(408, 398);
    handle.lineTo(414, 448);
    handle.lineTo(404, 450);
    handle.closeSubpath();
    fillAndOutline(p, handle, colour::pink, innerPen);
    QPainterPath head;
    // The round head goes over the handle's top end. The hand that holds the lower end is painted
    // afterwards by drawArms.
    head.addEllipse(QPointF(402, 388), 15, 15);
    fillAndOutline(p, head, colour::silver, innerPen + 0.4);
    QPainterPath grid;
    grid.moveTo(390, 384);
    grid.lineTo(414, 384);
    grid.moveTo(389, 392);
    grid.lineTo(415, 392);
    grid.moveTo(402, 374);
    grid.lineTo(402, 402);
    strokeOnly(p, grid, 1.6, colour::grille);
}

void drawArms(QPainter &p, const Pose &pose, bool front)
{
    const QPointF leftShoulder(302, 452), rightShoulder(418, 452);
    // drawFigure calls this twice, once before the head is painted and once after, and each pose
    // picks the pass its arms belong to. A new Arms value needs a case here, as one without it
    // draws nothing in either pass. The coordinates are for the chest transform, which the caller
    // sets.
    switch (pose.arms) {
    case Arms::Down:
    case Arms::Wave:
        if (front)
            return;
        // For Wave the left arm is missing here, because drawFigure paints it later through
        // drawWavingHand.
        if (pose.arms == Arms::Down)
            drawArm(p, leftShoulder, QPointF(292, 480), QPointF(288, 506));
        drawArm(p, rightShoulder, QPointF(428, 480), QPointF(432, 506));
        return;
    case Arms::Clasp:
        if (!front)
            return;
        drawArm(p, rightShoulder, QPointF(430, 482), QPointF(372, 474));
        drawArm(p, leftShoulder, QPointF(290, 482), QPointF(350, 476));
        return;
    case Arms::Fists:
        if (!front)
            return;
        drawArm(p, leftShoulder, QPointF(300, 484), QPointF(338, 498), 10);
        drawArm(p, rightShoulder, QPointF(420, 484), QPointF(382, 498), 10);
        return;
    case Arms::Recorder:
        if (!front)
            return;
        // The instrument comes before the arms, so the hands lie over it.
        drawRecorder(p);
        drawArm(p, rightShoulder, QPointF(428, 486), QPointF(368, 470), 10);
        drawArm(p, leftShoulder, QPointF(292, 474), QPointF(354, 428), 10);
        return;
    case Arms::Microphone:
        // The pose is split: the hand with the microphone goes in front of the face, the hanging
        // arm behind the head.
        if (front) {
            drawMicrophone(p);
            drawArm(p, rightShoulder, QPointF(440, 486), QPointF(410, 446), 10);
        } else {
            drawArm(p, leftShoulder, QPointF(292, 480), QPointF(288, 506));
        }
        return;
    }
}

// ---- props ------------------------------------------------------------------------------------

void drawSparkle(QPainter &p, const QPointF &c, double size)
{
    QPainterPath star;
    star.moveTo(c + QPointF(0, -size));
    // Using the centre as control point for all four curves pulls the sides inwards, which gives a
    // star with four thin points.
    star.quadTo(c, c + QPointF(size, 0));
    star.quadTo(c, c + QPointF(0, size));
    star.quadTo(c, c + QPointF(-size, 0));
    star.quadTo(c, c + QPointF(0, -size));
    fillAndOutline(p, star, colour::sparkle, 2.0);
}

void drawNote(QPainter &p, const Note &note, int index)
{
    QTransform t;
    // A point is scaled first, then turned, then moved, so note.pos marks the middle of the first
    // note head and the note turns about it. The outline grows with the scale too.
    t.translate(note.pos.x(), note.pos.y());
    t.rotate(note.angle);
    t.scale(note.scale, note.scale);
    p.setTransform(t);
    QPainterPath shape;
    auto head = [&](double x, double y) {
        QPainterPath h;
        h.addEllipse(QPointF(0, 0), 9, 6.5);
        QTransform tilt;
        tilt.translate(x, y);
        tilt.rotate(-22);
        return tilt.map(h);
    };
    shape = head(0, 0);
    shape.addRect(QRectF(5, -34, 4, 34));
    if (note.beamed) {
        // The second head and stem stand 24 pixels to the right and 6 higher, and the beam slants
        // by the same 6 pixels to join both stems.
        shape = shape.united(head(24, -6));
        shape.addRect(QRectF(29, -40, 4, 34));
        QPainterPath beam;
        beam.moveTo(5, -34);
        beam.lineTo(33, -40);
        beam.lineTo(33, -31);
        beam.lineTo(5, -25);
        beam.closeSubpath();
        shape = shape.united(beam);
    } else {
        QPainterPath flag;
        flag.moveTo(9, -34);
        flag.cubicTo(18, -28, 24, -20, 18, -8);
        flag.cubicTo(20, -18, 14, -22, 9, -24);
        flag.closeSubpath();
        shape = shape.united(flag);
    }
    // The colour depends on the place in the list, so the fifth note has the colour of the first,
    // and removing a note recolours the ones after it.
    fillAndOutline(p, shape.simplified(), colour::noteColours[index % 4], 2.2);
    p.setTransform(QTransform());
}

} // namespace

void drawFigure(QPainter &p, const Pose &pose)
{
    // Breathing moves in whole pixels, so frames between its steps repeat exactly.
    QTransform head;
    // The minus signs move the head up, as y grows downwards. The head rises by twice the breath
    // and the chest by once: a breath of 1 gives 2 pixels and 1, while 0.3 gives 1 and 0.
    head.translate(pose.headShift.x(),
                   pose.headShift.y() - headLift - std::round(pose.breath * 2) + pose.shoulderBob);
    // The tilt is put in front so that it happens in design coordinates, where neckPivot is given.
    // Behind the shift, it would turn the head about the wrong point.
    head = rotatedAbout(neckPivot, pose.headTilt) * head;
    QTransform chest;
    chest.translate(0, -chestLift - std::round(pose.breath) + pose.shoulderBob);

    // The tail and the back hair come first because everything else is painted over them.
    drawTail(p, pose.tail);
    p.setTransform(head);
    fillAndOutline(p, backHairPath(), colour::furShade);

    p.setTransform(QTransform());
    drawLegs(p);
    drawSkirt(p);
    // The chest transform is set again before each part, so no part depends on what the one before
    // left in the painter.
    p.setTransform(chest);
    drawBodice(p);
    p.setTransform(chest);
    drawArms(p, pose, false);
    p.setTransform(chest);
    drawSleeve(p, false);
    drawSleeve(p, true);

    // The ears precede the face and fringe, which hide their roots. These four helpers are given
    // the head transform and set it themselves; drawBrows and drawTear are not, hence the
    // setTransform further down.
    drawEar(p, head, pose.earLeft, false);
    drawEar(p, head, pose.earRight, true);
    drawFace(p, head, pose);
    drawFringe(p, head);
    drawAhoge(p, head, pose.ahoge);
    p.setTransform(head);
    // Brows and tears come after the fringe, so the hair does not cover them.
    drawBrows(p, pose.brows);
    if (pose.tear)
        drawTear(p, pose.tearDrop);

    p.setTransform(chest);
    // The second pass comes after the whole head, so raised hands, the recorder and the microphone
    // lie in front of the face.
    drawArms(p, pose, true);
    if (pose.arms == Arms::Wave) {
        p.setTransform(chest);
        drawWavingHand(p, pose.wave);
        // The sleeve is painted a second time because the waving arm has just covered the first
        // one, and its upper end should vanish into it.
        drawSleeve(p, false);
    }

    // Sparkles and notes are placed in canvas coordinates and do not move with the head or chest.
    // A sparkle without a size of its own gets 12.
    p.setTransform(QTransform());
    for (int i = 0; i < pose.sparkles.size(); ++i)
        drawSparkle(p, pose.sparkles[i], i < pose.sparkleSizes.size() ? pose.sparkleSizes[i] : 12);
    for (int i = 0; i < pose.notes.size(); ++i)
        drawNote(p, pose.notes[i], i);
}

QImage renderFrame(const Pose &pose)
{
    QImage image(canvasWidth, canvasHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before the figure is painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFigure(painter, pose);
    // Painting ends before the image is returned, so no painter is still active on it.
    painter.end();
    return image;
}

QVector<FigureRegion> figureRegions()
{
    auto onCanvas = [](const QPainterPath &path, double lift) {
        // Gives the bounds in the neutral pose: the lift is applied, but not tilt, breathing or
        // turned ears, and the width of the pen is not counted. toAlignedRect rounds outwards to
        // whole pixels.
        return path.boundingRect().translated(0, -lift).toAlignedRect();
    };
    const QRect leftEar = onCanvas(earPath(), headLift);
    const QRect rightEar = onCanvas(mirrored().map(earPath()), headLift);
    const QRect hair = onCanvas(fringePath().united(backHairPath()), headLift);
    const QRect face = onCanvas(facePath(), headLift);
    // The regions overlap: the head's rectangle is the union of hair, face and both ears, so a
    // point on an ear or the face is in the head as well.
    return {{QStringLiteral("earLeft"), leftEar},
            {QStringLiteral("earRight"), rightEar},
            {QStringLiteral("head"), hair | face | leftEar | rightEar},
            {QStringLiteral("face"), face},
            {QStringLiteral("chest"), onCanvas(bodicePath(), chestLift)},
            {QStringLiteral("skirt"), onCanvas(skirtPath(), 0)}};
}

} // namespace demoassets
