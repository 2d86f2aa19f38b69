// How Windows takes a window's pixels: Qt's backing store there is left to prepare every paint
// as it does, its beginPaint clearing what is to be painted.
#include "platform/backing_store_pixels.h"

namespace backingstore {

bool flushReadsPixelsInPlace(const uchar *)
{
    return false;
}

} // namespace backingstore
