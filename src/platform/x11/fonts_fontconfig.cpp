// The font warming on X11 desktops, where Qt finds its fonts through fontconfig.
#include "platform/start_up_warming.h"

#include <fontconfig/fontconfig.h>

void warmUpFonts()
{
    // Reads the configuration and the font caches, the bulk of Qt's first font lookup.
    // Thread-safe: fontconfig installs one configuration, whichever thread builds it first.
    FcInit();
}
