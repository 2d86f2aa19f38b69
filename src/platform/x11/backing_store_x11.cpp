// How the X server takes a window's pixels: from memory shared with it (MIT-SHM), read in place
// at each flush, or copied to it over the connection. Qt's X11 backing store maps shared memory
// for its pixels where the server offers it and mallocs them otherwise, so the mapping the pixels
// lie in tells which: the process's own memory map says whether it is shared.
#include "platform/backing_store_pixels.h"

#include <QX11Info>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace backingstore {

namespace {

// Whether the mapping that holds `address` is shared (the fourth letter of its permissions in
// /proc/self/maps is 's'); false where the map cannot be read.
bool inSharedMapping(const void *address)
{
    std::FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool shared = false;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char permissions[5] = {};
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, permissions) == 3
            && at >= start && at < end) {
            shared = permissions[3] == 's';
            break;
        }
        // A line longer than the buffer (a long path) is read on to its end.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, maps)) { }
    }
    std::fclose(maps);
    return shared;
}

} // namespace

bool flushReadsPixelsInPlace(const uchar *pixels)
{
    // On Wayland the compositor may still be reading the buffer last sent; only its beginPaint
    // knows which buffer is free.
    return pixels && QX11Info::isPlatformX11() && inSharedMapping(pixels);
}

} // namespace backingstore
