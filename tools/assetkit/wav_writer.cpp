#include "wav_writer.h"

#include <QByteArray>
#include <QSaveFile>

namespace assetkit {
namespace {

// Low byte first, as RIFF demands, whatever the byte order of the machine.
void put16(QByteArray &out, uint16_t value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void put32(QByteArray &out, uint32_t value)
{
    put16(out, uint16_t(value & 0xffff));
    put16(out, uint16_t(value >> 16));
}

} // namespace

bool writeWav(const QString &path, const std::vector<int16_t> &samples, int sampleRate,
              int channels, WavLayout layout, QString *error)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    const uint16_t blockAlign = uint16_t(channels * 2);
    const bool extensible = layout == WavLayout::Extensible;

    QByteArray format;
    put16(format, extensible ? 0xFFFE : 1);
    put16(format, uint16_t(channels));
    put32(format, uint32_t(sampleRate));
    put32(format, uint32_t(sampleRate) * blockAlign);
    put16(format, blockAlign);
    put16(format, 16);
    if (extensible) {
        put16(format, 22); // size of the extension
        put16(format, 16); // valid bits per sample
        put32(format, channels == 1 ? 0x4 : 0x3); // front centre, or front left and right
        // KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71
        const unsigned char pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                           0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        format.append(reinterpret_cast<const char *>(pcmGuid), 16);
    }

    QByteArray out("RIFF");
    put32(out, uint32_t(4 + 8 + format.size() + 8 + dataBytes));
    out.append("WAVEfmt ");
    put32(out, uint32_t(format.size()));
    out.append(format);
    out.append("data");
    put32(out, dataBytes);
    for (int16_t sample : samples)
        put16(out, uint16_t(sample));

    // The file appears under its name only once all of it is written and closed; unbuffered, so
    // a short write is seen here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(out) != out.size()
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write the whole file (is the disk full?)");
        return false;
    }
    return true;
}

} // namespace assetkit
