#pragma once

#include <QSize>

#include <optional>

// The scale she is drawn at, chosen before the application object exists: the factor the desktop
// asks for (125 % is 1.25), exactly and not rounded as Qt 5 would round it (1.5 up to 2, 1.25
// down to 1), lowered where she would not fit the screen at it, as far as she needs and never
// below 0.75, where her texts would grow too small to read. One factor for the whole window, so
// the hot spots stay on her.

// What the primary screen asks and offers, in device pixels: the platform's backend reads it
// before Qt does. Nothing where the platform is not the desktop's own (offscreen, a Wayland
// session without X, a user's choice of platform this backend does not know).
struct ScreenForScaling
{
    double askedFactor = 1.0; // the desktop's scaling setting
    // The factor Qt works out for the screen by itself, not rounded.
    double qtFactor = 1.0;
    // Whether Qt scales by the screen's density. Not on X11 without Xft.dpi: there Qt would go by
    // the screen's size in millimetres, which no user chose, and measure text at 96 DPI, where a
    // plain Qt program measures it at the screen's own DPI (a 100 DPI screen's text 4 % larger).
    bool densityScaling = true;
    QSize available; // the work area: the screen without the taskbar or panels
};
std::optional<ScreenForScaling> primaryScreenForScaling();

// The factor for a window of `largest` device-independent pixels: the one asked for (1 where less
// is asked) where it fits the available area, else the largest that fits, in hundredths rounded
// down, and at least lowestScaleFactor.
inline constexpr double lowestScaleFactor = 0.75;
double fittingScaleFactor(double asked, const QSize &available, const QSize &largest);

// Called before the application object exists, with her window's largest size (both bands
// shown). Turns Qt's high-DPI scaling on and makes Qt use the factor above for the primary screen,
// unless the user set one of Qt's own scaling variables.
void chooseScaleFactor(const QSize &largest);
