#pragma once

#include <QImage>
#include <QRegion>

// The window's shape follows what she paints: the pixels of the frame on screen with some
// cover. A frame that paints less than a square of this side takes the whole image label
// instead, so she can always be reached with the mouse.
inline constexpr int minimumClickableSide = 16;

// The pixels of a frame with some cover, in the frame's coordinates; empty for a null frame.
QRegion paintedPixels(const QImage &frame);

// True when a painted region is too small for a person to hit: less than a square of
// minimumClickableSide (an empty region among them).
bool paintsTooLittleToClick(const QRegion &painted);
