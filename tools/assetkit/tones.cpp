/*
 * Computes a sine tone sample by sample under a trapezoid envelope.
 */
#include "tones.h"

#include <algorithm>
#include <cmath>

namespace assetkit {

std::vector<int16_t> sineTone(double frequencyHz, double seconds, int sampleRate, double amplitude)
{
    const int count = int(std::lround(seconds * sampleRate));
    // At least 1, because the envelope divides by it.
    const int fade = std::max(1, sampleRate / 100);
    std::vector<int16_t> samples(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        // At 44100 Hz the fade is 441 samples; the first and last samples are 0.
        const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        const double value
                = amplitude * envelope * std::sin(2 * M_PI * frequencyHz * i / sampleRate);
        samples[size_t(i)] = int16_t(std::lround(value * 32767));
    }
    return samples;
}

} // namespace assetkit
