#pragma once

#include <QImage>
#include <QRect>

namespace testsupport {

// Paints a patch of noise in four colours into the lower half of a figure's body, the same in
// every frame: enough distinct codes that a GIF's LZW dictionary fills up and is cleared in the
// middle of a frame's stream.
void paintNoisePatch(QImage &image, const QRect &body);

} // namespace testsupport
