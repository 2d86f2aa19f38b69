#pragma once

#include <QRegion>

class QWidget;

// The window shape on Qt's Wayland platform: the compositor draws every window with its clear
// pixels, so only where the mouse lands is told, as the surface's input region.
namespace windowshape::wayland {

// True when Qt runs on its Wayland platform (under any of its plugin names).
bool runsOnWayland();

// Makes the region (in the window's own coordinates) the window's input region; false, changing
// nothing, while the window has no native window yet.
bool apply(QWidget *window, const QRegion &shape);

} // namespace windowshape::wayland
