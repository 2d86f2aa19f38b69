// The Qt platforms a Linux desktop session offers, found before Qt starts.
#include "platform/wayland/desktop_session.h"

#include "platform/platform_plugin.h"

#include <QtGlobal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace desktopplatform {

namespace {

// The socket a Wayland client connects to: WAYLAND_DISPLAY itself where it is a path, else that
// name in XDG_RUNTIME_DIR, as libwayland-client resolves it.
QByteArray waylandSocketPath(const QByteArray &waylandDisplay)
{
    if (waylandDisplay.startsWith('/'))
        return waylandDisplay;
    const QByteArray runtimeDirectory = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDirectory.isEmpty())
        return QByteArray();
    return runtimeDirectory + '/' + waylandDisplay;
}

// A connection made and closed at once: a name left behind by a compositor that has gone is
// common after a crash, and Qt's Wayland plugin would then fail where X11 could still work.
bool socketAnswers(const QByteArray &path)
{
    sockaddr_un address {};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    const bool connected
            = ::connect(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof(address))
            == 0;
    ::close(socketFd);
    return connected;
}

// A variable's value as the sentence shows it: quoted, at most a line's worth, and with nothing
// that a terminal would take for a control character.
QByteArray shown(const char *name, const QByteArray &value)
{
    if (value.isEmpty())
        return QByteArray(name) + " is not set";
    QByteArray printable = value.left(120);
    for (char &c : printable) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return QByteArray(name) + " is \"" + printable + (value.size() > 120 ? "...\"" : "\"");
}

} // namespace

DesktopSession currentSession()
{
    DesktopSession session;
    session.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    session.waylandAnswers = !session.waylandDisplay.isEmpty()
            && socketAnswers(waylandSocketPath(session.waylandDisplay));
    session.display = qgetenv("DISPLAY");
    return session;
}

QByteArray platformsFor(const DesktopSession &session)
{
    if (session.waylandAnswers)
        return session.display.isEmpty() ? QByteArrayLiteral("wayland")
                                         : QByteArrayLiteral("wayland;xcb");
    if (!session.display.isEmpty())
        return QByteArrayLiteral("xcb");
    return QByteArray();
}

QByteArray noDesktopSentenceFor(const DesktopSession &session)
{
    return "no graphical desktop to show her on: "
            + shown("WAYLAND_DISPLAY", session.waylandDisplay) + " and "
            + shown("DISPLAY", session.display)
            + " (she needs an X11 display, or a Wayland one with Qt's Wayland plugin, Debian's "
              "qtwayland5)";
}

QByteArray platformsToTry()
{
    return platformsFor(currentSession());
}

QByteArray noDesktopSentence()
{
    return noDesktopSentenceFor(currentSession());
}

} // namespace desktopplatform
