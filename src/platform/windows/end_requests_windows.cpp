#include <windows.h>

#include "platform/end_requests.h"

#include <QCoreApplication>
#include <QMetaObject>

// Windows calls a console's control handler on a thread of its own; the quit is queued to the
// GUI thread. A program started without a console gets none of these.
namespace {

BOOL WINAPI onConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void quitOnEndRequests()
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}
