// The font warming on Windows: nothing to load, the system's fonts are its own.
#include "platform/start_up_warming.h"

void warmUpFonts() { }
