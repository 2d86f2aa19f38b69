#include "platform/screen_scale.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// What Qt's xcb platform reads for its scale factor: Xft.dpi from the resource database on the
// root window (96 is 100 %), and the work area the window manager publishes.
namespace {

struct Disconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

// The reply to one property request of the root window; empty when there is none.
QByteArray rootProperty(xcb_connection_t *connection, xcb_window_t root, const char *name,
                        xcb_atom_t type)
{
    const xcb_intern_atom_cookie_t atomCookie
            = xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return QByteArray();
    // Up to 64 KiB: far more than a resource database or a work area holds.
    const xcb_get_property_cookie_t cookie
            = xcb_get_property(connection, 0, root, atom->atom, type, 0, 16384);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()) * (reply->format / 8));
}

// Xft.dpi in the resource database, read as Qt reads it (a whole number), or 0.
int xftDpi(const QByteArray &resources)
{
    for (const QByteArray &line : resources.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "Xft.dpi") {
            bool ok = false;
            const int dpi = line.mid(colon + 1).trimmed().toInt(&ok);
            return ok && dpi > 0 ? dpi : 0;
        }
    }
    return 0;
}

} // namespace

std::optional<ScreenForScaling> primaryScreenForScaling()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((!platform.isEmpty() && !platform.startsWith("xcb"))
        || qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::nullopt;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;
    const xcb_screen_t *screen = screens.data;

    ScreenForScaling found;
    found.available = QSize(screen->width_in_pixels, screen->height_in_pixels);
    // _NET_WORKAREA: x, y, width and height for each desktop; the first one's is taken.
    const QByteArray workArea
            = rootProperty(connection.get(), screen->root, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    if (workArea.size() >= int(4 * sizeof(uint32_t))) {
        const auto *values = reinterpret_cast<const uint32_t *>(workArea.constData());
        if (values[2] > 0 && values[3] > 0)
            found.available = QSize(int(values[2]), int(values[3]));
    }
    const int dpi = xftDpi(
            rootProperty(connection.get(), screen->root, "RESOURCE_MANAGER", XCB_ATOM_STRING));
    if (dpi > 0)
        found.askedFactor = found.qtFactor = dpi / 96.0;
    else
        found.densityScaling = false; // no scaling set
    return found;
}
