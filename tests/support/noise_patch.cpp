/*
 * Fills part of a body with pseudo-random picks from four colours, restarting from the same seed
 * on each call.
 */
#include "noise_patch.h"

namespace testsupport {

void paintNoisePatch(QImage &image, const QRect &body)
{
    static const QRgb noiseColours[]
            = {qRgb(10, 10, 10), qRgb(90, 30, 160), qRgb(230, 120, 0), qRgb(0, 200, 220)};
    // A body of 80 by 60 at the origin gets a patch of 60 by 20 at (10, 30).
    const QRect patch(body.left() + body.width() / 8, body.top() + body.height() / 2,
                      qMin(body.width() * 3 / 4, 200), qMin(body.height() / 3, 100));
    quint32 noise = 20260101;
    for (int y = patch.top(); y <= patch.bottom(); ++y) {
        for (int x = patch.left(); x <= patch.right(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top two bits give an index from 0 to 3.
            image.setPixel(x, y, noiseColours[noise >> 30]);
        }
    }
}

} // namespace testsupport
