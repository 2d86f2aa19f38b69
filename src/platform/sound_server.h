#pragma once

#include <string>

// Whether the sound server she plays through answers (PulseAudio or PipeWire on Linux, a sound
// device on Windows). Empty when it does; otherwise what is missing, as a phrase for her one line
// about it. Waits for the server's answer for up to about two seconds; touches nothing of Qt's,
// so it may run on any thread.
std::string soundServerProblem();

// True for the first caller only: the start-up check and the alarm's sound share one line.
bool claimNoSoundServerLine();
