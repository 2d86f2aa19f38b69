#pragma once

#include <QByteArray>

// Which of Qt's platforms a Linux desktop session offers her: Wayland where its compositor
// answers, X11 where a display is named (XWayland on a Wayland session).
namespace desktopplatform {

struct DesktopSession
{
    QByteArray waylandDisplay; // what WAYLAND_DISPLAY holds
    bool waylandAnswers = false; // its compositor accepted a connection
    QByteArray display; // what DISPLAY holds
};

// The session this process runs in, as its environment names it.
DesktopSession currentSession();

// Native Wayland first where its compositor answers, with X11 for Qt to fall back on when its
// Wayland plugin is missing or cannot start; X11 alone where only DISPLAY is set; null where
// neither is there.
QByteArray platformsFor(const DesktopSession &session);

// What she needs, naming what the session's variables hold.
QByteArray noDesktopSentenceFor(const DesktopSession &session);

} // namespace desktopplatform
