// Who moves the window of the Linux program: on a Wayland session the compositor, whether Qt runs
// natively there or through XWayland; on plain X11 the window itself.
#include "platform/window_move.h"

#include "platform/wayland/window_shape_wayland.h"

#include <QByteArray>
#include <QtGlobal>

namespace windowmove {

bool handsDragsOver()
{
    static const bool waylandSession = windowshape::wayland::runsOnWayland()
            || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return waylandSession;
}

bool endsMovesAtAnyButtonsRelease()
{
    // A GNOME session names itself so ("GNOME", "ubuntu:GNOME").
    static const bool gnome = qgetenv("XDG_CURRENT_DESKTOP").toUpper().contains("GNOME");
    return !gnome;
}

} // namespace windowmove
