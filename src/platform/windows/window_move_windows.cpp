// On Windows a window follows the pointer by its own moves.
#include "platform/window_move.h"

namespace windowmove {

bool handsDragsOver()
{
    return false;
}

bool endsMovesAtAnyButtonsRelease()
{
    return true;
}

} // namespace windowmove
