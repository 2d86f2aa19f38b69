#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A WAV file's samples as the sound server takes them: little-endian, interleaved, in the layout
// the file stores them.
struct WavSound
{
    enum class Encoding {
        Unsigned8, // 8-bit PCM
        Signed16,
        Signed24, // packed in three bytes
        Signed32, // 32-bit PCM, or fewer valid bits left-justified in 32
        Float32,
        Float64
    };

    Encoding encoding = Encoding::Signed16;
    int channels = 0;
    int sampleRate = 0;
    std::vector<uint8_t> samples; // whole frames only

    int bytesPerFrame() const;
    std::size_t frameCount() const { return samples.size() / std::size_t(bytesPerFrame()); }
};

// Reads a RIFF WAVE file held in memory: PCM of 8, 16, 24 or 32 bits (fewer valid bits in such a
// container too), IEEE float of 32 or 64 bits, and WAVE_FORMAT_EXTENSIBLE with a PCM or float
// sub-format; its chunks in any order, odd sizes padded to even. Returns nothing for a file that
// is malformed or in another encoding. A data chunk cut short is kept up to its last whole frame.
std::optional<WavSound> parseWav(const uint8_t *bytes, std::size_t size);
