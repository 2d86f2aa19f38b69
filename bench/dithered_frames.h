#pragma once

#include <QImage>

#include <algorithm>
#include <cmath>

// A frame of the dithered pack: a soft figure on transparency that sways a little from frame to
// frame, with every other pixel clear in a band 40 px wide around it and in the soft shadow
// below it, the way an editor dithers a soft edge into a GIF's one-bit transparency. 720x600.
inline QImage ditheredFrame(int movie, int frame, int frames)
{
    constexpr int width = 720, height = 600, band = 40;
    QImage image(width, height, QImage::Format_ARGB32);
    const double phase = 2 * M_PI * frame / frames;
    const double centreX = 360 + 12 * std::sin(phase), centreY = 280 + 6 * std::cos(phase);
    const double radiusX = 220, radiusY = 230;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = (x - centreX) / radiusX, dy = (y - centreY) / radiusY;
            const double distance = std::sqrt(dx * dx + dy * dy); // 1 on the outline
            const double outside = (distance - 1) * std::min(radiusX, radiusY); // in px
            const bool checker = ((x + y) & 1) == 0;
            const double wave = 0.5 + 0.5 * std::sin(x * 0.05 + y * 0.03 + phase);
            if (outside <= 0) {
                line[x] = qRgb(int(40 + 180 * wave) % 256, (movie * 19 + int(120 * wave)) % 256,
                               int(200 - 150 * wave));
            } else if (outside <= band) {
                line[x] = checker ? qRgba(200, (movie * 19 + 90) % 256, 120, 255) : 0;
            } else {
                // The shadow on the ground: an ellipse under her, dithered the same way.
                const double sx = (x - centreX) / 260.0, sy = (y - 560) / 30.0;
                line[x] = sx * sx + sy * sy <= 1 && checker ? qRgba(30, 30, 40, 255) : 0;
            }
        }
    }
    return image;
}
