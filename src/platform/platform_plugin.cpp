/*
 * Sets Qt's platform variables in the process environment, where Qt looks while the application
 * object is being created, and leaves them alone where the user has already chosen.
 */
#include "platform/platform_plugin.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

void choosePlatformPlugin(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    }
    const bool wayland = qgetenv("XDG_SESSION_TYPE") == "wayland"
            || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Without DISPLAY the xcb plugin would have no server to connect to.
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void avoidOpenGlOnX11()
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}
