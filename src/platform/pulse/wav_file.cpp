/*
 * Parses a WAV image in memory in three steps: findChunks locates the format and data chunks,
 * readFormat checks and decodes the format fields, and encodingOf maps them to a sample encoding.
 * parseWav runs them in that order and returns nothing as soon as one fails. What passes between
 * the steps points into the caller's buffer; the samples are copied only at the end.
 */
#include "platform/pulse/wav_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t formatPcm = 0x0001;
constexpr uint16_t formatFloat = 0x0003;
constexpr uint16_t formatExtensible = 0xFFFE;
constexpr int maxChannels = 32;
constexpr int maxSampleRate = 384000;

// The tail every KSDATAFORMAT_SUBTYPE GUID of a classic format code shares:
// xxxxxxxx-0000-0010-8000-00aa00389b71, where the first two bytes hold the code.
constexpr uint8_t subFormatTail[14]
        = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// Built byte by byte, so neither the host's byte order nor the alignment of the address matters.
uint16_t read16(const uint8_t *at)
{
    return uint16_t(at[0] | (at[1] << 8));
}

uint32_t read32(const uint8_t *at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16)
            | (uint32_t(at[3]) << 24);
}

// A view into the caller's bytes: it owns nothing and must not outlive that buffer.
struct Span
{
    const uint8_t *data = nullptr;
    std::size_t size = 0;
};

struct Chunks
{
    std::optional<Span> format;
    std::optional<Span> data;
    // Set when the format chunk declares more bytes than the file holds. parseWav refuses such a
    // file, while a data chunk cut short is still used.
    bool formatCutShort = false;
};

// Walks the chunks after "RIFF....WAVE", keeping the first "fmt " and the first "data".
Chunks findChunks(const uint8_t *bytes, std::size_t size)
{
    Chunks found;
    std::size_t at = 12;
    while (size - at >= 8) {
        const uint8_t *header = bytes + at;
        const std::size_t declared = read32(header + 4);
        const std::size_t available = size - at - 8;
        const Span body {header + 8, std::min(declared, available)};
        if (std::memcmp(header, "fmt ", 4) == 0 && !found.format) {
            found.format = body;
            found.formatCutShort = declared > available;
        } else if (std::memcmp(header, "data", 4) == 0 && !found.data) {
            found.data = body;
        }
        // Past this test declared is below available, so even the pad byte fits and at cannot pass
        // size, which keeps the unsigned size - at from wrapping. With size 30 and at 12,
        // available is 10; a declared 9 moves at to 12 + 8 + 9 + 1 = 30.
        if (declared >= available)
            break;
        at += 8 + declared + (declared & 1); // odd chunks carry a pad byte
    }
    return found;
}

struct Format
{
    uint16_t code = 0; // PCM or float, after looking through an extensible header
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int containerBits = 0;
};

std::optional<Format> readFormat(Span chunk)
{
    if (chunk.size < 16)
        return std::nullopt;
    const uint8_t *at = chunk.data;
    Format format;
    format.code = read16(at);
    format.channels = read16(at + 2);
    const uint32_t rate = read32(at + 4);
    format.blockAlign = read16(at + 12);
    const int bits = read16(at + 14);
    if (format.code == formatExtensible) {
        // The 16 basic bytes, the 2-byte extension size and the 22 bytes of extension make 40.
        if (chunk.size < 40 || read16(at + 16) < 22)
            return std::nullopt;
        const int validBits = read16(at + 18);
        if (validBits > bits || std::memcmp(at + 26, subFormatTail, 14) != 0)
            return std::nullopt;
        format.code = read16(at + 24);
    }
    // The rate is compared while still unsigned, so the conversion to int below cannot overflow.
    if (format.channels < 1 || format.channels > maxChannels || rate < 1 || rate > maxSampleRate)
        return std::nullopt;
    format.sampleRate = int(rate);
    // Samples of 12 or 20 bits sit left-justified in whole bytes.
    format.containerBits = (bits + 7) / 8 * 8;
    // 12-bit stereo rounds up to 16-bit containers, so blockAlign must be 2 * 16 / 8 = 4.
    // Requiring at least one bit also keeps blockAlign above zero, and parseWav divides by it.
    if (bits < 1 || format.blockAlign != format.channels * format.containerBits / 8)
        return std::nullopt;
    return format;
}

std::optional<WavSound::Encoding> encodingOf(const Format &format)
{
    using Encoding = WavSound::Encoding;
    if (format.code == formatPcm) {
        switch (format.containerBits) {
        case 8:
            return Encoding::Unsigned8;
        case 16:
            return Encoding::Signed16;
        case 24:
            return Encoding::Signed24;
        case 32:
            return Encoding::Signed32;
        default:
            return std::nullopt;
        }
    }
    if (format.code == formatFloat && format.containerBits == 32)
        return Encoding::Float32;
    if (format.code == formatFloat && format.containerBits == 64)
        return Encoding::Float64;
    return std::nullopt;
}

} // namespace

int WavSound::bytesPerFrame() const
{
    // Indexed by the enumerator's value, so the order must follow the Encoding enum.
    static constexpr int bytes[] = {1, 2, 3, 4, 4, 8};
    return bytes[int(encoding)] * channels;
}

std::optional<WavSound> parseWav(const uint8_t *bytes, std::size_t size)
{
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0
        || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // The RIFF size is often wrong in files written by streaming tools; the chunks decide.
    const Chunks chunks = findChunks(bytes, size);
    if (!chunks.format || chunks.formatCutShort || !chunks.data)
        return std::nullopt;
    const std::optional<Format> format = readFormat(*chunks.format);
    if (!format)
        return std::nullopt;
    const std::optional<WavSound::Encoding> encoding = encodingOf(*format);
    if (!encoding)
        return std::nullopt;

    WavSound sound;
    sound.encoding = *encoding;
    sound.channels = format->channels;
    sound.sampleRate = format->sampleRate;
    // The integer division drops a partial last frame: 10 bytes with a blockAlign of 4 keep 8.
    const std::size_t whole
            = chunks.data->size / std::size_t(format->blockAlign) * std::size_t(format->blockAlign);
    sound.samples.assign(chunks.data->data, chunks.data->data + whole);
    return sound;
}
