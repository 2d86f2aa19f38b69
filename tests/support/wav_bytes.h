#pragma once

// WAV files written byte by byte, in every layout the alarm's sound layer meets: PCM of 8 to 32
// bits, IEEE float, WAVE_FORMAT_EXTENSIBLE; for the WAV reader's suite and the PlaySound suite.
#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cmath>

namespace wavbytes {

inline void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

inline QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray out(id, 4);
    put32(out, quint32(body.size()));
    out.append(body);
    if (body.size() % 2)
        out.append('\0'); // pad byte after an odd chunk
    return out;
}

inline QByteArray riff(const QList<QByteArray> &chunks)
{
    QByteArray body("WAVE");
    for (const QByteArray &c : chunks)
        body.append(c);
    QByteArray out("RIFF");
    put32(out, quint32(body.size()));
    return out + body;
}

struct Layout
{
    quint16 tag = 1; // 1 PCM, 3 IEEE float, 0xFFFE extensible
    int channels = 1;
    int rate = 44100;
    int bits = 16; // bits per sample as the format chunk states them
    quint16 subFormat = 1; // extensible only: 1 PCM, 3 float
    int validBits = 0; // extensible only; 0 means all
    int containerBytes() const { return (bits + 7) / 8; }
    bool isFloat() const { return tag == 3 || (tag == 0xFFFE && subFormat == 3); }
};

inline QByteArray formatBody(const Layout &layout)
{
    QByteArray body;
    const int blockAlign = layout.channels * layout.containerBytes();
    put16(body, layout.tag);
    put16(body, quint16(layout.channels));
    put32(body, quint32(layout.rate));
    put32(body, quint32(layout.rate * blockAlign));
    put16(body, quint16(blockAlign));
    put16(body, quint16(layout.bits));
    if (layout.tag == 0xFFFE) {
        put16(body, 22);
        put16(body, quint16(layout.validBits ? layout.validBits : layout.bits));
        put32(body, layout.channels == 1 ? 0x4 : 0x3);
        put16(body, layout.subFormat);
        body.append(QByteArray::fromHex("000000001000800000aa00389b71"));
    }
    return body;
}

// A sine tone of amplitude 0.5, written in the layout's encoding.
inline QByteArray toneSamples(const Layout &layout, double hz, double seconds)
{
    QByteArray out;
    const int frames = int(seconds * layout.rate);
    for (int frame = 0; frame < frames; ++frame) {
        const double value = 0.5 * std::sin(2 * M_PI * hz * frame / layout.rate);
        for (int channel = 0; channel < layout.channels; ++channel) {
            if (layout.isFloat() && layout.bits == 64) {
                char bytes[8];
                qToLittleEndian(value, bytes);
                out.append(bytes, 8);
            } else if (layout.isFloat()) {
                char bytes[4];
                qToLittleEndian(float(value), bytes);
                out.append(bytes, 4);
            } else if (layout.containerBytes() == 1) {
                out.append(char(quint8(128 + std::lround(value * 127))));
            } else {
                // Full scale of the container; the low bytes of a wide container first.
                const int bytes = layout.containerBytes();
                const qint64 scaled
                        = std::llround(value * double((qint64(1) << (bytes * 8 - 1)) - 1));
                for (int i = 0; i < bytes; ++i)
                    out.append(char((scaled >> (8 * i)) & 0xff));
            }
        }
    }
    return out;
}

inline QByteArray toneWav(const Layout &layout, double hz, double seconds)
{
    return riff(
            {chunk("fmt ", formatBody(layout)), chunk("data", toneSamples(layout, hz, seconds))});
}

inline Layout pcm(int bits, int channels = 1, int rate = 44100)
{
    Layout layout;
    layout.bits = bits;
    layout.channels = channels;
    layout.rate = rate;
    return layout;
}

inline Layout floating(int bits, int channels = 1)
{
    Layout layout = pcm(bits, channels);
    layout.tag = 3;
    return layout;
}

inline Layout extensible(quint16 subFormat, int bits, int channels, int validBits = 0)
{
    Layout layout = pcm(bits, channels);
    layout.tag = 0xFFFE;
    layout.subFormat = subFormat;
    layout.validBits = validBits;
    return layout;
}

} // namespace wavbytes
