#include "platform/window_shaper.h"

// The window system lets clicks through a translucent window's clear pixels by itself.
namespace windowshape {

bool isNeeded()
{
    return false;
}

bool apply(QWidget *, const QRegion &)
{
    return true;
}

} // namespace windowshape
