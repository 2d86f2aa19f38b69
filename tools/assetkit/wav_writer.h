#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace assetkit {

enum class WavLayout {
    Pcm, // WAVE_FORMAT_PCM, the classic 16-byte format chunk
    Extensible // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format
};

// Writes 16-bit PCM; interleaved when channels > 1.
bool writeWav(const QString &path, const std::vector<int16_t> &samples, int sampleRate,
              int channels = 1, WavLayout layout = WavLayout::Pcm, QString *error = nullptr);

} // namespace assetkit
