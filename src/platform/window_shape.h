#pragma once

#include <QRegion>

class QWidget;

// Gives a top-level window a shape: the mouse reaches it only inside the region, and where no
// compositor draws it, only the region shows. Windows does this by itself for a window with
// per-pixel transparency; X11 needs to be told.
namespace windowshape {

// True where the window system needs the shape to let clicks through clear pixels.
bool isNeeded();

// True where the shape is also what shows (no compositor hides the clear pixels), so it must
// follow the painted pixels exactly; false where it only says where the mouse lands.
bool needsExactShape();

// Shapes a top-level window; the region is in the window's own coordinates. False, changing
// nothing, while the window has no native window yet.
bool apply(QWidget *window, const QRegion &shape);

} // namespace windowshape
