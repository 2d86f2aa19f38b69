#pragma once

#include "platform/window_shape.h"

// The window shape on X11, as window_shape.h describes it, for the Linux program, which finds
// out only when it runs whether Qt is on X11 or on Wayland.
namespace windowshape::x11 {

bool isNeeded();
bool needsExactShape();
bool apply(QWidget *window, const QRegion &shape, Uncovered uncovered, Sending sending);
bool apply(QWidget *window, const PreparedShape &shape, Uncovered uncovered, Sending sending);

// The region a shape was prepared from; empty for a null one.
QRegion regionOf(const PreparedShape &shape);

} // namespace windowshape::x11
