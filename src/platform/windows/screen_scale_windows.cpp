#include <windows.h>
#include <shellscalingapi.h>

#include "platform/screen_scale.h"

#include <QByteArray>
#include <QtGlobal>

// What Qt's windows platform reads for its scale factor: the effective DPI of the monitor (96 is
// 100 %) and its work area, both in device pixels once the process is per-monitor DPI aware.
std::optional<ScreenForScaling> primaryScreenForScaling()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("windows"))
        return std::nullopt;
    // What Qt sets itself as it starts (it keeps quiet when it finds the awareness already set);
    // without it Windows answers as for a 96 DPI screen.
    SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
    const HMONITOR monitor = MonitorFromPoint(POINT {0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    ScreenForScaling found;
    found.available = QSize(int(info.rcWork.right - info.rcWork.left),
                            int(info.rcWork.bottom - info.rcWork.top));
    UINT dpiX = 0, dpiY = 0;
    if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) && dpiX > 0)
        found.askedFactor = found.qtFactor = dpiX / 96.0;
    return found;
}
