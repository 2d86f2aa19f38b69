#pragma once

#include <QtGlobal>

// How the window system takes the pixels of a window's backing store. Qt's X11 backing store
// can share its pixels with the X server: a flush then only tells the server which of them to
// read, and beginPaint waits for the server to have read every earlier flush (a round trip) and
// clears what is to be painted. Where the pixels are copied to the window system instead,
// beginPaint marks what the next flush copies.
namespace backingstore {

// True where the window system reads the backing store whose pixels start at `pixels` in place
// at each flush: pixels written there outside beginPaint and endPaint reach the screen with the
// next flush over them. False wherever that is not known.
bool flushReadsPixelsInPlace(const uchar *pixels);

} // namespace backingstore
