#pragma once

// Called before the application object exists. On a Wayland session where the user chose no Qt
// platform (neither QT_QPA_PLATFORM nor -platform) and an X display is at hand, picks the X11
// plugin: Wayland ignores move() of a top-level window, so the pet could not be dragged.
void choosePlatformPlugin(int argc, char **argv);
