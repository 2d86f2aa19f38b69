#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QVector>

namespace demoassets {

// A closed Catmull-Rom curve through the points, as cubic Bezier segments: organic outlines from
// a handful of control points.
QPainterPath smoothClosed(const QVector<QPointF> &points, double tension = 1.0);
// The same through open points, from the first to the last.
QPainterPath smoothOpen(const QVector<QPointF> &points, double tension = 1.0);
// A closed outline whose edges between consecutive points bulge outward in round tufts, for fur.
// The points go clockwise on screen; bulge is the tufts' height relative to their length.
QPainterPath fluffyClosed(const QVector<QPointF> &points, double bulge = 0.35);

// The point a fraction t along the straight segment from a to b.
QPointF lerp(const QPointF &a, const QPointF &b, double t);
double lerp(double a, double b, double t);

} // namespace demoassets
