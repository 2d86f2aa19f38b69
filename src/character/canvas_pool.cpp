/*
 * Holds one pool of canvases, created on first use, and drops entries when they are surplus,
 * outdated or free.
 */
#include "character/canvas_pool.h"

#include "support/gui_thread.h"

namespace framepath {

std::vector<Canvas> &canvases()
{
    assertGuiThread("the canvas pool");
    static std::vector<Canvas> pool;
    return pool;
}

void trimCanvases(const QImage &inUse)
{
    auto &pool = canvases();
    bool spareKept = false;
    for (auto it = pool.begin(); it != pool.end();) {
        // Pixel addresses are compared, so inUse stays without counting as the spare: with A, B
        // and C free and B in use, C goes.
        const bool spare = it->isFree() && it->image.constBits() != inUse.constBits();
        if (spare && spareKept) {
            it = pool.erase(it);
            continue;
        }
        spareKept = spareKept || spare;
        ++it;
    }
}

void forgetCanvasesOf(const void *owner, int fromFrame)
{
    auto &pool = canvases();
    // Shared canvases go too; QImage's implicit sharing keeps their pixels alive for the other
    // holders.
    for (auto it = pool.begin(); it != pool.end();)
        it = it->owner == owner && it->frame >= fromFrame ? pool.erase(it) : it + 1;
}

bool releaseFreeCanvases()
{
    auto &pool = canvases();
    const auto before = pool.size();
    // Erasing a shared canvas would free no pixels, so it stays.
    for (auto it = pool.begin(); it != pool.end();)
        it = it->isFree() ? pool.erase(it) : it + 1;
    return pool.size() != before;
}

} // namespace framepath
