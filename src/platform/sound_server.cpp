/*
 * One atomic flag per process: exchange lets one thread win.
 */
#include "platform/sound_server.h"

#include <atomic>

bool claimNoSoundServerLine()
{
    static std::atomic<bool> said {false};
    return !said.exchange(true);
}
