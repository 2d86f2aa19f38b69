#pragma once

#include <cstdint>
#include <vector>

namespace assetkit {

// A sine tone with 10 ms fades at both ends, so it starts and stops without a click.
std::vector<int16_t> sineTone(double frequencyHz, double seconds, int sampleRate,
                              double amplitude = 0.5);

} // namespace assetkit
