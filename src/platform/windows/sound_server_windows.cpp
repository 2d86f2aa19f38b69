#include <windows.h>

#include "platform/sound_server.h"

// Windows has no sound server to reach; without an output device nothing can be heard.
std::string soundServerProblem()
{
    return waveOutGetNumDevs() == 0 ? "Windows has no sound output device" : std::string();
}
