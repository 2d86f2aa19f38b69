#pragma once

// Who moves the window while she is dragged: the window itself, following the pointer, or the
// window system, told once at the start of the drag.
namespace windowmove {

// True where a drag is handed to the window system: a Wayland compositor ignores a top-level
// window's own moves, and under XWayland some ignore them too (sway) or lag behind.
bool handsDragsOver();

// True where the window system ends a move it took over at the release of whichever button
// started it. GNOME's compositor ends one only at the left (or middle) button's release: a
// right-drag handed over there would stay on the pointer after the right button is let go.
bool endsMovesAtAnyButtonsRelease();

} // namespace windowmove
