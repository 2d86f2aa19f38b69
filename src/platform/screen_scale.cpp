#include "platform/screen_scale.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

double fittingScaleFactor(double asked, const QSize &available, const QSize &largest)
{
    // A desktop asking for less than 100 % still gets her natural size where it has room for it.
    double factor = std::max(asked, 1.0);
    if (available.isValid() && !largest.isEmpty()) {
        factor = std::min({factor, double(available.width()) / largest.width(),
                           double(available.height()) / largest.height()});
    }
    // Two decimals, rounded down: what Qt is handed stays readable and still fits.
    factor = std::floor(factor * 100.0 + 1e-6) / 100.0;
    return std::max(lowestScaleFactor, factor);
}

void chooseScaleFactor(const QSize &largest)
{
    // On a scaled screen she keeps her size on the desktop, with her hot spots and bands.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // A user who set Qt's own scaling gets Qt's own behaviour.
    for (const char *usersChoice :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
          "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY"}) {
        if (qEnvironmentVariableIsSet(usersChoice))
            return;
    }
    const std::optional<ScreenForScaling> screen = primaryScreenForScaling();
    if (!screen || screen->askedFactor <= 0 || screen->qtFactor <= 0)
        return;
    // Where the desktop asks for no scale, her text is measured as a plain Qt program's, and a
    // factor chosen below is all of her scale.
    if (!screen->densityScaling)
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    // The factor the screen asks for, as it is; Qt would round 1.5 to 2 and 1.25 to 1.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    const double factor = fittingScaleFactor(screen->askedFactor, screen->available, largest);
    if (factor == screen->qtFactor)
        return;
    // Qt multiplies the screen's own factor by this one: all of her, fonts included, comes out
    // at the factor chosen. (A factor for the screen itself would be the plainer way, but Qt 5
    // ignores one of exactly 1.)
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor / screen->qtFactor, 'g', 17));
}
