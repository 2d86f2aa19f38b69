#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

// What one frame changes, as the frame store keeps it: where two frames differ, as bands of runs
// that the window repaints, and the changed pixels as a patch, in indexed colour where they hold
// 256 colours or fewer, pasted back onto a canvas to compose the frame. Pure functions on the
// images given; any thread.
namespace framepath {

// Where two frames of one size differ: the pixels, as bands of runs that cover them (see
// bandLines), their bounds, and how many pixels differ. `before` may be null for an empty
// (clear) canvas.
struct FrameDifference
{
    QRegion pixels;
    QRect bounds;
    qint64 count = 0;
};

FrameDifference differenceBetween(const QImage &before, const QImage &after);

// The frame's pixels over `rect`, in indexed colour when they hold 256 colours or fewer; a null
// image for a rectangle that is not empty where the patch cannot be allocated.
QImage encodePatch(const QImage &frame, const QRect &rect);

// Copies pixels onto the canvas at `rect`, from `origin` in them.
void paste(QImage &canvas, const QRect &rect, const QImage &pixels, const QPoint &origin);

} // namespace framepath
