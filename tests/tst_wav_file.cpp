// The WAV reader behind the alarm's PulseAudio player: every layout it takes, malformed files,
// and cut or corrupt copies that must never make it read out of bounds.
#include "platform/pulse/wav_file.h"
#include "wav_bytes.h"

#include <QtTest>

#include <random>

// Builds WAV files in memory and checks what parseWav makes of them. QtTest runs a slot once for
// each row its _data partner adds; the rows pass the file bytes and expected values by column
// name, which is why the encoding enum has to be a registered metatype. Accepted files are
// compared field by field, and refused ones must give an empty optional. The last test needs no
// table: it derives its inputs from one good file and bounds the size of the result.
Q_DECLARE_METATYPE(WavSound::Encoding)

using namespace wavbytes;

namespace {

std::optional<WavSound> parse(const QByteArray &file)
{
    return parseWav(reinterpret_cast<const uint8_t *>(file.constData()), std::size_t(file.size()));
}

} // namespace

class WavFileTest : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryLayoutPlaySoundTakes_data();
    void readsEveryLayoutPlaySoundTakes();
    void refusesMalformedFiles_data();
    void refusesMalformedFiles();
    void cutOrCorruptFilesNeverReadOutOfBounds();
};

void WavFileTest::readsEveryLayoutPlaySoundTakes_data()
{
    using E = WavSound::Encoding;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<WavSound::Encoding>("encoding");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames");

    // At 22050 Hz the same 10 ms comes to 220.5 frames, and the 8-bit row expects the whole 220.
    const double s = 0.01; // 10 ms of tone: 441 frames at 44.1 kHz
    QTest::newRow("PCM 8-bit") << toneWav(pcm(8, 1, 22050), 440, s) << E::Unsigned8 << 1 << 22050
                               << 220;
    QTest::newRow("PCM 16-bit stereo")
            << toneWav(pcm(16, 2), 440, s) << E::Signed16 << 2 << 44100 << 441;
    QTest::newRow("PCM 24-bit") << toneWav(pcm(24), 440, s) << E::Signed24 << 1 << 44100 << 441;
    QTest::newRow("PCM 32-bit") << toneWav(pcm(32, 2), 440, s) << E::Signed32 << 2 << 44100 << 441;
    // Sample sizes that are not whole bytes round up to their container: 20 bits take three bytes,
    // so the encoding is the 24-bit one.
    QTest::newRow("PCM 20 bits in three bytes")
            << toneWav(pcm(20), 440, s) << E::Signed24 << 1 << 44100 << 441;
    QTest::newRow("float 32-bit") << toneWav(floating(32, 2), 440, s) << E::Float32 << 2 << 44100
                                  << 441;
    QTest::newRow("float 64-bit") << toneWav(floating(64), 440, s) << E::Float64 << 1 << 44100
                                  << 441;
    QTest::newRow("extensible PCM 16-bit")
            << toneWav(extensible(1, 16, 2), 440, s) << E::Signed16 << 2 << 44100 << 441;
    QTest::newRow("extensible PCM 20 valid bits in 24")
            << toneWav(extensible(1, 24, 1, 20), 440, s) << E::Signed24 << 1 << 44100 << 441;
    QTest::newRow("extensible float")
            << toneWav(extensible(3, 32, 6), 440, s) << E::Float32 << 6 << 44100 << 441;

    const Layout mono = pcm(16);
    const QByteArray format = chunk("fmt ", formatBody(mono));
    const QByteArray data = chunk("data", toneSamples(mono, 440, s));
    // The samples come before the format that describes them, so they can't be interpreted when
    // first met. The 7-byte and 1-byte chunks each carry a pad byte their size field does not
    // count; a reader that skipped only the stated size would look for the next chunk one byte
    // early.
    QTest::newRow("data before the format, odd chunks padded") << riff(
            {chunk("LIST", QByteArray(7, 'x')), data, chunk("JUNK", QByteArray(1, 'j')), format})
                                                               << E::Signed16 << 1 << 44100 << 441;
    QByteArray wrongRiffSize = riff({format, data});
    // Bytes 4 to 7 hold the RIFF size, here 4294967295, so only the real buffer length can bound
    // the reading.
    wrongRiffSize.replace(4, 4, QByteArray(4, '\xff')); // written by a streaming tool
    QTest::newRow("RIFF size that overstates") << wrongRiffSize << E::Signed16 << 1 << 44100 << 441;
    // The 44 bytes are the 12-byte RIFF header, 8 + 16 for the format chunk and 8 for the data
    // header. Then come 300 two-byte frames and one odd byte, half a frame, which must be dropped.
    QTest::newRow("data cut short keeps its whole frames")
            << riff({format, data}).left(44 + 2 * 300 + 1) << E::Signed16 << 1 << 44100 << 300;
    QByteArray formatWithExtraBytes = formatBody(mono);
    put16(formatWithExtraBytes, 0); // cbSize, as many writers add to a PCM format
    QTest::newRow("PCM format of 18 bytes") << riff({chunk("fmt ", formatWithExtraBytes), data})
                                            << E::Signed16 << 1 << 44100 << 441;
    // No samples is still a valid sound of zero frames, not a refusal.
    QTest::newRow("empty data") << riff({format, chunk("data", QByteArray())}) << E::Signed16 << 1
                                << 44100 << 0;
}

void WavFileTest::readsEveryLayoutPlaySoundTakes()
{
    QFETCH(QByteArray, file);
    QFETCH(WavSound::Encoding, encoding);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, frames);
    const std::optional<WavSound> sound = parse(file);
    // A failed QVERIFY returns from the test, so the lines below never dereference an empty
    // optional.
    QVERIFY(sound);
    QCOMPARE(sound->encoding, encoding);
    QCOMPARE(sound->channels, channels);
    QCOMPARE(sound->sampleRate, rate);
    QCOMPARE(int(sound->frameCount()), frames);
    QCOMPARE(sound->samples.size() % std::size_t(sound->bytesPerFrame()), std::size_t(0));
}

void WavFileTest::refusesMalformedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    const Layout mono = pcm(16);
    const QByteArray format = chunk("fmt ", formatBody(mono));
    const QByteArray data = chunk("data", toneSamples(mono, 440, 0.01));
    auto withFormat = [&data](Layout layout) {
        return riff({chunk("fmt ", formatBody(layout)), data});
    };
    // Overwrites one 16-bit little-endian field of a good format body, leaving the other fields to
    // contradict it. Offset 0 is the format tag, 2 the channel count, 12 the block size and 14 the
    // bits per sample.
    auto patchedFormat = [&data, &mono](int offset, quint16 value) {
        QByteArray body = formatBody(mono);
        body[offset] = char(value & 0xff);
        body[offset + 1] = char(value >> 8);
        return riff({chunk("fmt ", body), data});
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is not a sound at all, not even close");
    QTest::newRow("RIFF of another kind") << riff({format, data}).replace(8, 4, "AVI ");
    QTest::newRow("header only") << riff({});
    QTest::newRow("no format chunk") << riff({data});
    QTest::newRow("no data chunk") << riff({format});
    QTest::newRow("format of 14 bytes") << riff({chunk("fmt ", formatBody(mono).left(14)), data});
    // Keeps the chunk header, which still promises 16 bytes, but only 10 bytes of the body.
    QTest::newRow("format cut by the end of the file") << riff({format}).left(12 + 8 + 10);
    QTest::newRow("ADPCM") << patchedFormat(0, 2);
    QTest::newRow("no channels") << patchedFormat(2, 0);
    QTest::newRow("33 channels") << withFormat(pcm(16, 33));
    // One 16-bit channel needs 2 bytes a frame, not 3.
    QTest::newRow("block size that does not fit") << patchedFormat(12, 3);
    QTest::newRow("no bits") << patchedFormat(14, 0);
    QTest::newRow("PCM of 40 bits") << withFormat(pcm(40));
    QTest::newRow("float of 16 bits") << withFormat(floating(16));
    QTest::newRow("rate 0") << withFormat(pcm(16, 1, 0));
    QTest::newRow("extensible with an unknown sub-format") << withFormat(extensible(0x55, 16, 1));
    QTest::newRow("extensible with more valid bits than its container")
            << withFormat(extensible(1, 16, 1, 24));
    QByteArray shortExtension = formatBody(extensible(1, 16, 1));
    // The chunk keeps its full length; only the declared extension shrinks. It starts at byte 18,
    // so 10 bytes end at 28, inside the sub-format GUID at bytes 24 to 39.
    shortExtension[16] = 10; // cbSize too small for the sub-format
    QTest::newRow("extensible whose extension is too short")
            << riff({chunk("fmt ", shortExtension), data});
    QByteArray badGuid = formatBody(extensible(1, 16, 1));
    // Changes only the GUID's last byte. The format code in its first two bytes still says PCM, so
    // checking that code alone would accept the file.
    badGuid[39] = 0x70;
    QTest::newRow("extensible with a foreign GUID") << riff({chunk("fmt ", badGuid), data});
}

void WavFileTest::refusesMalformedFiles()
{
    QFETCH(QByteArray, file);
    QVERIFY(!parse(file));
}

void WavFileTest::cutOrCorruptFilesNeverReadOutOfBounds()
{
    // Each cut or corrupt copy sits in a buffer of its own size, so a read past its end is caught
    // by AddressSanitizer; without it, a wild read shows as a crash or a wrong length.
    const QByteArray whole = riff({chunk("LIST", QByteArray(5, 'x')),
                                   chunk("fmt ", formatBody(extensible(1, 24, 2))),
                                   chunk("data", toneSamples(extensible(1, 24, 2), 440, 0.002))});
    // Covers each prefix from the empty buffer, whose data pointer may be null, to the whole file.
    // Either outcome is allowed, but a sound can't hold more bytes than its input.
    for (int length = 0; length <= whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        const std::optional<WavSound> sound = parseWav(cut.data(), cut.size());
        if (sound)
            QVERIFY(sound->samples.size() <= std::size_t(length));
    }
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> corrupt(whole.begin(), whole.end());
        // Positions may repeat and a new value may equal the old, so at most four bytes differ
        // from the good file.
        for (int flips = 0; flips < 4; ++flips)
            corrupt[random() % corrupt.size()] = uint8_t(random());
        const std::optional<WavSound> sound = parseWav(corrupt.data(), corrupt.size());
        if (sound)
            QVERIFY(sound->samples.size() <= corrupt.size());
    }
}

QTEST_APPLESS_MAIN(WavFileTest)
#include "tst_wav_file.moc"
