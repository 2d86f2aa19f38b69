#pragma once

#include <QImage>

#include <vector>

// The canvases frames are composed on, shared by all frame stores. A canvas that only the pool
// refers to is free; one that a movie's current pixmap still shares is kept as it is, so a frame
// that is still shown never changes under it. Only one movie plays at a time, so two canvases
// serve it: one shown, one being composed; trimCanvases keeps the pool at that. GUI thread only
// (asserted in debug builds).
namespace framepath {

struct Canvas
{
    QImage image;
    const void *owner; // the store whose frame it holds
    int frame;
    bool isFree() const { return image.isDetached(); }
};

std::vector<Canvas> &canvases();
// Gives back free canvases beyond one spare, keeping `inUse`.
void trimCanvases(const QImage &inUse);
// Gives up the canvases of a store that hold its frames from `fromFrame` on.
void forgetCanvasesOf(const void *owner, int fromFrame);
// Gives up every free canvas, for a while in which no frame is composed: steps pasted into the
// window need none. True where one was given up.
bool releaseFreeCanvases();

} // namespace framepath
