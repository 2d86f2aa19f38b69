#pragma once

#include <QByteArray>

// Called before the application object exists. Where the user chose no Qt platform (neither
// QT_QPA_PLATFORM nor -platform), picks the platforms Qt tries, in order, for the desktop at
// hand. And whatever was chosen: should no platform start, she says in one line of her own what
// she needs and ends with status 1, where Qt would abort with a core.
void choosePlatformPlugin(int argc, char **argv);

// Called before the application object exists. She is drawn by Qt's raster engine alone, but on
// X11 Qt would load the OpenGL driver just to choose the window's visual: tens of milliseconds
// at every start and some 50 MB of memory. Unless the user chose a GL integration, none is used.
void avoidOpenGlOnX11();

// What the platform backend decides; the portable part above keeps the user's choice and watches
// the start.
namespace desktopplatform {

// The Qt platforms to try for this desktop, as QT_QPA_PLATFORM lists them ("wayland;xcb"); empty
// to leave Qt its own default, and null where no desktop at all can be reached, so nothing is
// worth trying.
QByteArray platformsToTry();

// The sentence that says what she needs where no platform could start, naming what the desktop's
// variables hold.
QByteArray noDesktopSentence();

} // namespace desktopplatform
