/*
 * Builds QPainterPath outlines from cubic Bezier segments, and interpolates linearly between
 * points or numbers. The smooth curves, closed or open, send each pair of neighbouring points
 * through appendSegment, while fluffyClosed places its own control points. Too few points, under
 * three for a closed outline or two for an open one, give an empty path.
 */
#include "shapes.h"

#include <QLineF>

#include <cmath>

namespace demoassets {
namespace {

// Appends the Catmull-Rom segment from p1 to p2 with neighbours p0 and p3.
void appendSegment(QPainterPath &path, const QPointF &p0, const QPointF &p1, const QPointF &p2,
                   const QPointF &p3, double tension)
{
    // The tangent at p1 runs parallel to p0-p2: at tension 1, p0 = 0 and p2 = 60 put c1 10 beyond
    // p1. Tension 0 gives straight lines.
    const QPointF c1 = p1 + (p2 - p0) * (tension / 6.0);
    const QPointF c2 = p2 - (p3 - p1) * (tension / 6.0);
    path.cubicTo(c1, c2, p2);
}

} // namespace

QPainterPath smoothClosed(const QVector<QPointF> &points, double tension)
{
    QPainterPath path;
    const int n = points.size();
    if (n < 3)
        return path;
    path.moveTo(points[0]);
    for (int i = 0; i < n; ++i)
        appendSegment(path, points[(i + n - 1) % n], points[i], points[(i + 1) % n],
                      points[(i + 2) % n], tension);
    path.closeSubpath();
    return path;
}

QPainterPath smoothOpen(const QVector<QPointF> &points, double tension)
{
    QPainterPath path;
    const int n = points.size();
    if (n < 2)
        return path;
    path.moveTo(points[0]);
    for (int i = 0; i + 1 < n; ++i) {
        // An end point has no outer neighbour, so the inner one is mirrored through it: points 0
        // and 10 give p0 = -10.
        const QPointF p0 = i > 0 ? points[i - 1] : points[i] * 2 - points[i + 1];
        const QPointF p3 = i + 2 < n ? points[i + 2] : points[i + 1] * 2 - points[i];
        appendSegment(path, p0, points[i], points[i + 1], p3, tension);
    }
    return path;
}

QPainterPath fluffyClosed(const QVector<QPointF> &points, double bulge)
{
    QPainterPath path;
    const int n = points.size();
    if (n < 3)
        return path;
    path.moveTo(points[0]);
    for (int i = 0; i < n; ++i) {
        const QPointF a = points[i];
        const QPointF b = points[(i + 1) % n];
        const QPointF d = b - a;
        // Clockwise on screen (y down): the outward normal of a->b points to its left, (dy, -dx).
        const QPointF normal(d.y(), -d.x());
        // An edge of (10, 0) has the normal (0, -10), so a bulge of 0.35 lifts both control points
        // by 3.5. Points listed the other way round would bulge inward.
        const QPointF c1 = a + d * 0.15 + normal * bulge;
        const QPointF c2 = a + d * 0.85 + normal * bulge;
        path.cubicTo(c1, c2, b);
    }
    path.closeSubpath();
    return path;
}

QPointF lerp(const QPointF &a, const QPointF &b, double t)
{
    return a + (b - a) * t;
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace demoassets
