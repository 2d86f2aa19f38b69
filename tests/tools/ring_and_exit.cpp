// Rings the alarm's sound once and ends, as the program ends after a farewell with an alarm
// sounding: main returns while the sound layer's thread is still busy.
//   tavelin-ring-and-exit WAV_FILE
// Exits 0 once the process may end; how long that takes is what the caller measures.
#include "platform/play_sound.h"

#include <chrono>
#include <thread>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    sound::PlaySound(argv[1], sound::SND_ASYNC);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the thread has taken the sound
    return 0;
}
