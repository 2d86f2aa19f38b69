#pragma once

// Paints her windows (the pet window, her menus, the alarm's warning) at a scale below 1. Qt 5's
// painter never scales below 1: on a window of device pixel ratio 0.91 it paints every widget at
// its full size, at its unscaled place, into the window's smaller pixels, where each widget is
// clipped to its scaled rectangle. Texts and buttons then come out cut off and overlapping. Here
// each top-level window repaints its widgets through a painter given the missing scale, so they
// come out as at 1, smaller.

class QApplication;

// Installs the repaint on every window the application shows from now on, where a screen's device
// pixel ratio is below 1; elsewhere nothing changes.
void paintWindowsBelowScaleOne(QApplication &application);
