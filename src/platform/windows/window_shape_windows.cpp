#include "platform/window_shape.h"

// A layered window lets the mouse through its clear pixels and shows the desktop there by itself.
namespace windowshape {

bool isNeeded()
{
    return false;
}

bool needsExactShape()
{
    return false;
}

bool apply(QWidget *, const QRegion &, Uncovered, Sending)
{
    return true;
}

struct PreparedShape::Data
{
};

PreparedShape::PreparedShape(const QWidget *, const QRegion &) { }

bool apply(QWidget *, const PreparedShape &, Uncovered, Sending)
{
    return true;
}

} // namespace windowshape
