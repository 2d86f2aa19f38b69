// The window shape of the Linux program: Qt's platform, X11 or Wayland, is known only once the
// program runs, and each has its own way of shaping a window.
#include "platform/wayland/window_shape_wayland.h"
#include "platform/window_shape.h"
#include "platform/x11/window_shape_x11.h"

namespace windowshape {

bool isNeeded()
{
    return wayland::runsOnWayland() || x11::isNeeded();
}

bool needsExactShape()
{
    // A Wayland compositor always draws the clear pixels as clear.
    return !wayland::runsOnWayland() && x11::needsExactShape();
}

bool apply(QWidget *window, const QRegion &shape, Uncovered uncovered, Sending sending)
{
    if (wayland::runsOnWayland())
        return wayland::apply(window, shape);
    return x11::apply(window, shape, uncovered, sending);
}

bool apply(QWidget *window, const PreparedShape &shape, Uncovered uncovered, Sending sending)
{
    if (wayland::runsOnWayland())
        return wayland::apply(window, x11::regionOf(shape));
    return x11::apply(window, shape, uncovered, sending);
}

} // namespace windowshape
