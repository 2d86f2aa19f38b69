#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

class QLabel;

// The window's shape follows what she paints: the pixels of the frame on screen with some
// cover. A frame that paints less than a square of this side takes the whole image label
// instead, so she can always be reached with the mouse.
inline constexpr int minimumClickableSide = 16;

// Where only the mouse follows the shape (a compositor hides the clear pixels), the shape is the
// cells of a grid of this side that hold a painted pixel: a few hundred rectangles at most for
// any outline, where a dithered edge would take tens of thousands pixel by pixel.
inline constexpr int coarseCellSide = 8;

// Where the label draws a movie frame: its contents rectangle aligned as the label aligns.
QRect frameRectInLabel(const QLabel *label, const QSize &frameSize);

// The pixels of a frame with at least half cover, in the frame's coordinates; empty for a null
// frame.
QRegion paintedPixels(const QImage &frame);

// The cells of side `cell` (the grid starts at the frame's origin) that hold a pixel with some
// cover within `within` (frame coordinates), clipped to it; empty for a null frame, and empty as
// well when fewer pixels than a square of minimumClickableSide are painted there, so the frame
// counts as painting too little to click.
QRegion paintedCells(const QImage &frame, const QRect &within, int cell = coarseCellSide);

// True when a painted region is too small for a person to hit: less than a square of
// minimumClickableSide (an empty region among them).
bool paintsTooLittleToClick(const QRegion &painted);
