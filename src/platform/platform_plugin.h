#pragma once

// Called before the application object exists. On a Wayland session where the user chose no Qt
// platform (neither QT_QPA_PLATFORM nor -platform) and an X display is at hand, picks the X11
// plugin: Wayland ignores move() of a top-level window, so the pet could not be dragged.
void choosePlatformPlugin(int argc, char **argv);

// Called before the application object exists. She is drawn by Qt's raster engine alone, but on
// X11 Qt would load the OpenGL driver just to choose the window's visual: tens of milliseconds
// at every start and some 50 MB of memory. Unless the user chose a GL integration, none is used.
void avoidOpenGlOnX11();
