// The window's input region on Wayland.
#include "platform/wayland/window_shape_wayland.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace windowshape::wayland {

bool runsOnWayland()
{
    // The platform a process runs on does not change, and this is asked at every frame.
    static const bool wayland
            = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

bool apply(QWidget *window, const QRegion &shape)
{
    QWindow *handle = window->windowHandle();
    if (!window->testAttribute(Qt::WA_WState_Created) || !handle)
        return false;
    // Set on the native window, not through QWidget::setMask, which would also clip every paint
    // of the window to the region. Qt's Wayland plugin sends a mask as the surface's input
    // region, scaled to the surface, and commits it at once.
    if (handle->mask() != shape)
        handle->setMask(shape);
    return true;
}

} // namespace windowshape::wayland
