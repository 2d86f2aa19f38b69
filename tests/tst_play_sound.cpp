// The alarm's sound layer: the WAV reader on every layout it takes and on malformed files, and the
// PulseAudio player heard on the null sink's monitor.
#include "platform/play_sound.h"
#include "platform/pulse/wav_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <mutex>
#include <random>
#include <thread>

Q_DECLARE_METATYPE(WavSound::Encoding)

namespace {

// ---- writing WAV files byte by byte ----

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray out(id, 4);
    put32(out, quint32(body.size()));
    out.append(body);
    if (body.size() % 2)
        out.append('\0'); // pad byte after an odd chunk
    return out;
}

QByteArray riff(const QList<QByteArray> &chunks)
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

QByteArray formatBody(const Layout &layout)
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
QByteArray toneSamples(const Layout &layout, double hz, double seconds)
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

QByteArray toneWav(const Layout &layout, double hz, double seconds)
{
    return riff(
            {chunk("fmt ", formatBody(layout)), chunk("data", toneSamples(layout, hz, seconds))});
}

std::optional<WavSound> parse(const QByteArray &file)
{
    return parseWav(reinterpret_cast<const uint8_t *>(file.constData()), std::size_t(file.size()));
}

Layout pcm(int bits, int channels = 1, int rate = 44100)
{
    Layout layout;
    layout.bits = bits;
    layout.channels = channels;
    layout.rate = rate;
    return layout;
}

Layout floating(int bits, int channels = 1)
{
    Layout layout = pcm(bits, channels);
    layout.tag = 3;
    return layout;
}

Layout extensible(quint16 subFormat, int bits, int channels, int validBits = 0)
{
    Layout layout = pcm(bits, channels);
    layout.tag = 0xFFFE;
    layout.subFormat = subFormat;
    layout.validBits = validBits;
    return layout;
}

// ---- listening on the null sink ----

constexpr int recordRate = 44100;

// Records nullsink.monitor as 16-bit stereo at 44.1 kHz while it lives.
class MonitorRecording
{
public:
    MonitorRecording()
    {
        m_parec.start("parec",
                      {"-d", "nullsink.monitor", "--raw", "--format=s16le",
                       QString("--rate=%1").arg(recordRate), "--channels=2", "--latency-msec=20"});
    }
    ~MonitorRecording() { stop(); }

    // True once the stream delivers: sound played from now on is on the recording.
    bool waitUntilRecording()
    {
        if (!m_parec.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (m_data.isEmpty() && waited.elapsed() < 5000) {
            m_parec.waitForReadyRead(100);
            m_data += m_parec.readAllStandardOutput();
        }
        return !m_data.isEmpty();
    }

    // Stops and returns the left channel as values in [-1, 1].
    QVector<double> stop()
    {
        if (m_parec.state() != QProcess::NotRunning) {
            m_data += m_parec.readAllStandardOutput();
            m_parec.terminate();
            m_parec.waitForFinished(5000);
            m_data += m_parec.readAllStandardOutput();
        }
        QVector<double> left;
        for (int at = 0; at + 4 <= m_data.size(); at += 4)
            left.append(qFromLittleEndian<qint16>(m_data.constData() + at) / 32768.0);
        return left;
    }

    // Keeps reading while the test waits, so the pipe never fills.
    void record(int msec)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < msec) {
            m_parec.waitForReadyRead(20);
            m_data += m_parec.readAllStandardOutput();
        }
    }

private:
    QProcess m_parec;
    QByteArray m_data;
};

// The amplitude of one frequency in samples [first, first + count) (Goertzel).
double toneLevel(const QVector<double> &samples, double hz, int first, int count)
{
    const double coefficient = 2 * std::cos(2 * M_PI * hz / recordRate);
    double s1 = 0, s2 = 0;
    for (int i = first; i < first + count && i < samples.size(); ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return count > 0 ? 2 * std::sqrt(std::max(power, 0.0)) / count : 0.0;
}

struct Heard
{
    int spans = 0; // separate stretches in which the tone sounds
    double seconds = 0; // their total length
    double firstStart = -1; // where the first begins, in seconds of the recording
};

Heard listen(const QVector<double> &samples, double hz)
{
    constexpr int window = recordRate / 50; // 20 ms
    Heard heard;
    bool sounding = false;
    for (int first = 0; first + window <= samples.size(); first += window) {
        const bool now = toneLevel(samples, hz, first, window) > 0.05;
        if (now && !sounding) {
            ++heard.spans;
            if (heard.firstStart < 0)
                heard.firstStart = double(first) / recordRate;
        }
        if (now)
            heard.seconds += double(window) / recordRate;
        sounding = now;
    }
    return heard;
}

} // namespace

class PlaySoundTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsEveryLayoutPlaySoundTakes_data();
    void readsEveryLayoutPlaySoundTakes();
    void refusesMalformedFiles_data();
    void refusesMalformedFiles();
    void cutOrCorruptFilesNeverReadOutOfBounds();

    void ringIsHeardOnceAndReturnsAtOnce_data();
    void ringIsHeardOnceAndReturnsAtOnce();
    void purgeSilencesAtOnce();
    void aNewRingReplacesTheSoundPlaying();
    void missingOrUnreadableFileIsSilent();
    // Last: the layer says it once per process.
    void noSoundServerIsSaidOnce();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PlaySoundTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void PlaySoundTest::cleanup()
{
    sound::PlaySound(nullptr, sound::SND_PURGE);
    m_dir.reset();
}

QString PlaySoundTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

void PlaySoundTest::readsEveryLayoutPlaySoundTakes_data()
{
    using E = WavSound::Encoding;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<WavSound::Encoding>("encoding");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames");

    const double s = 0.01; // 10 ms of tone: 441 frames at 44.1 kHz
    QTest::newRow("PCM 8-bit") << toneWav(pcm(8, 1, 22050), 440, s) << E::Unsigned8 << 1 << 22050
                               << 220;
    QTest::newRow("PCM 16-bit stereo")
            << toneWav(pcm(16, 2), 440, s) << E::Signed16 << 2 << 44100 << 441;
    QTest::newRow("PCM 24-bit") << toneWav(pcm(24), 440, s) << E::Signed24 << 1 << 44100 << 441;
    QTest::newRow("PCM 32-bit") << toneWav(pcm(32, 2), 440, s) << E::Signed32 << 2 << 44100 << 441;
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
    QTest::newRow("data before the format, odd chunks padded") << riff(
            {chunk("LIST", QByteArray(7, 'x')), data, chunk("JUNK", QByteArray(1, 'j')), format})
                                                               << E::Signed16 << 1 << 44100 << 441;
    QByteArray wrongRiffSize = riff({format, data});
    wrongRiffSize.replace(4, 4, QByteArray(4, '\xff')); // written by a streaming tool
    QTest::newRow("RIFF size that overstates") << wrongRiffSize << E::Signed16 << 1 << 44100 << 441;
    QTest::newRow("data cut short keeps its whole frames")
            << riff({format, data}).left(44 + 2 * 300 + 1) << E::Signed16 << 1 << 44100 << 300;
    QByteArray formatWithExtraBytes = formatBody(mono);
    put16(formatWithExtraBytes, 0); // cbSize, as many writers add to a PCM format
    QTest::newRow("PCM format of 18 bytes") << riff({chunk("fmt ", formatWithExtraBytes), data})
                                            << E::Signed16 << 1 << 44100 << 441;
    QTest::newRow("empty data") << riff({format, chunk("data", QByteArray())}) << E::Signed16 << 1
                                << 44100 << 0;
}

void PlaySoundTest::readsEveryLayoutPlaySoundTakes()
{
    QFETCH(QByteArray, file);
    QFETCH(WavSound::Encoding, encoding);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, frames);
    const std::optional<WavSound> sound = parse(file);
    QVERIFY(sound);
    QCOMPARE(sound->encoding, encoding);
    QCOMPARE(sound->channels, channels);
    QCOMPARE(sound->sampleRate, rate);
    QCOMPARE(int(sound->frameCount()), frames);
    QCOMPARE(sound->samples.size() % std::size_t(sound->bytesPerFrame()), std::size_t(0));
}

void PlaySoundTest::refusesMalformedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    const Layout mono = pcm(16);
    const QByteArray format = chunk("fmt ", formatBody(mono));
    const QByteArray data = chunk("data", toneSamples(mono, 440, 0.01));
    auto withFormat = [&data](Layout layout) {
        return riff({chunk("fmt ", formatBody(layout)), data});
    };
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
    QTest::newRow("format cut by the end of the file") << riff({format}).left(12 + 8 + 10);
    QTest::newRow("ADPCM") << patchedFormat(0, 2);
    QTest::newRow("no channels") << patchedFormat(2, 0);
    QTest::newRow("33 channels") << withFormat(pcm(16, 33));
    QTest::newRow("block size that does not fit") << patchedFormat(12, 3);
    QTest::newRow("no bits") << patchedFormat(14, 0);
    QTest::newRow("PCM of 40 bits") << withFormat(pcm(40));
    QTest::newRow("float of 16 bits") << withFormat(floating(16));
    QTest::newRow("rate 0") << withFormat(pcm(16, 1, 0));
    QTest::newRow("extensible with an unknown sub-format") << withFormat(extensible(0x55, 16, 1));
    QTest::newRow("extensible with more valid bits than its container")
            << withFormat(extensible(1, 16, 1, 24));
    QByteArray shortExtension = formatBody(extensible(1, 16, 1));
    shortExtension[16] = 10; // cbSize too small for the sub-format
    QTest::newRow("extensible whose extension is too short")
            << riff({chunk("fmt ", shortExtension), data});
    QByteArray badGuid = formatBody(extensible(1, 16, 1));
    badGuid[39] = 0x70;
    QTest::newRow("extensible with a foreign GUID") << riff({chunk("fmt ", badGuid), data});
}

void PlaySoundTest::refusesMalformedFiles()
{
    QFETCH(QByteArray, file);
    QVERIFY(!parse(file));
}

void PlaySoundTest::cutOrCorruptFilesNeverReadOutOfBounds()
{
    // Each cut or corrupt copy sits in a buffer of its own size, so a read past its end is caught
    // by AddressSanitizer; without it, a wild read shows as a crash or a wrong length.
    const QByteArray whole = riff({chunk("LIST", QByteArray(5, 'x')),
                                   chunk("fmt ", formatBody(extensible(1, 24, 2))),
                                   chunk("data", toneSamples(extensible(1, 24, 2), 440, 0.002))});
    for (int length = 0; length <= whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        const std::optional<WavSound> sound = parseWav(cut.data(), cut.size());
        if (sound)
            QVERIFY(sound->samples.size() <= std::size_t(length));
    }
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> corrupt(whole.begin(), whole.end());
        for (int flips = 0; flips < 4; ++flips)
            corrupt[random() % corrupt.size()] = uint8_t(random());
        const std::optional<WavSound> sound = parseWav(corrupt.data(), corrupt.size());
        if (sound)
            QVERIFY(sound->samples.size() <= corrupt.size());
    }
}

void PlaySoundTest::ringIsHeardOnceAndReturnsAtOnce_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("hz");
    const double seconds = 0.6;
    QTest::newRow("PCM 16-bit mono") << toneWav(pcm(16), 660, seconds) << 660.0;
    QTest::newRow("extensible PCM 16-bit stereo")
            << toneWav(extensible(1, 16, 2), 880, seconds) << 880.0;
    QTest::newRow("PCM 8-bit at 22.05 kHz") << toneWav(pcm(8, 1, 22050), 1000, seconds) << 1000.0;
    QTest::newRow("PCM 24-bit stereo") << toneWav(pcm(24, 2), 1200, seconds) << 1200.0;
    QTest::newRow("extensible float") << toneWav(extensible(3, 32, 2), 1400, seconds) << 1400.0;
    QTest::newRow("float 64-bit") << toneWav(floating(64), 1600, seconds) << 1600.0;
}

void PlaySoundTest::ringIsHeardOnceAndReturnsAtOnce()
{
    QFETCH(QByteArray, file);
    QFETCH(double, hz);
    const QString path = writeFile("tone.wav", file);
    QVERIFY(!path.isEmpty());

    MonitorRecording recording;
    QVERIFY(recording.waitUntilRecording());
    QElapsedTimer call;
    call.start();
    QVERIFY(sound::PlaySound(QFile::encodeName(path).constData(), sound::SND_ASYNC));
    const qint64 callMsec = call.elapsed();
    recording.record(1300);
    const Heard heard = listen(recording.stop(), hz);

    // The call came back while the 0.6 s tone had hardly begun.
    QVERIFY2(callMsec < 300, qPrintable(QString("the call took %1 ms").arg(callMsec)));
    QCOMPARE(heard.spans, 1);
    QVERIFY2(heard.seconds > 0.5 && heard.seconds < 0.7,
             qPrintable(QString("heard for %1 s").arg(heard.seconds)));
}

void PlaySoundTest::purgeSilencesAtOnce()
{
    const double hz = 740;
    const QString path = writeFile("long.wav", toneWav(pcm(16, 2), hz, 3.0));
    MonitorRecording recording;
    QVERIFY(recording.waitUntilRecording());

    QElapsedTimer between;
    between.start();
    sound::PlaySound(QFile::encodeName(path).constData(), sound::SND_ASYNC);
    recording.record(500);
    // From another thread, as the alarm worker calls it.
    qint64 purgedAfter = 0;
    std::thread([&] {
        sound::PlaySound(nullptr, sound::SND_PURGE);
        purgedAfter = between.elapsed();
    }).join();
    recording.record(1000);
    const Heard heard = listen(recording.stop(), hz);

    QCOMPARE(heard.spans, 1);
    qInfo("heard %.0f ms of a 3000 ms tone purged %lld ms after it was rung", heard.seconds * 1000,
          purgedAfter);
    QVERIFY2(heard.seconds < purgedAfter / 1000.0 + 0.15,
             qPrintable(QString("heard for %1 s").arg(heard.seconds)));
}

void PlaySoundTest::aNewRingReplacesTheSoundPlaying()
{
    const QString first = writeFile("first.wav", toneWav(pcm(16), 600, 2.0));
    const QString second = writeFile("second.wav", toneWav(pcm(16), 1300, 0.4));
    MonitorRecording recording;
    QVERIFY(recording.waitUntilRecording());
    sound::PlaySound(QFile::encodeName(first).constData(), sound::SND_ASYNC);
    recording.record(400);
    sound::PlaySound(QFile::encodeName(second).constData(), sound::SND_ASYNC);
    recording.record(1200);
    const QVector<double> samples = recording.stop();

    const Heard firstHeard = listen(samples, 600);
    const Heard secondHeard = listen(samples, 1300);
    QCOMPARE(secondHeard.spans, 1);
    QVERIFY2(secondHeard.seconds > 0.3, qPrintable(QString::number(secondHeard.seconds)));
    // The first tone stops as the second begins: one sound at a time.
    QCOMPARE(firstHeard.spans, 1);
    QVERIFY2(firstHeard.seconds < 0.6, qPrintable(QString::number(firstHeard.seconds)));
    QVERIFY(firstHeard.firstStart < secondHeard.firstStart);
}

void PlaySoundTest::missingOrUnreadableFileIsSilent()
{
    const QString garbage = writeFile("garbage.wav", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16));
    const QString folder = m_dir->path(); // a folder cannot be read as a file
    const QString good = writeFile("good.wav", toneWav(pcm(16), 950, 0.3));
    MonitorRecording recording;
    QVERIFY(recording.waitUntilRecording());
    for (const QString &path : {m_dir->filePath("no-such.wav"), garbage, folder})
        QVERIFY(sound::PlaySound(QFile::encodeName(path).constData(), sound::SND_ASYNC));
    recording.record(600);
    // The layer is still there for the next sound.
    sound::PlaySound(QFile::encodeName(good).constData(), sound::SND_ASYNC);
    recording.record(800);
    const QVector<double> samples = recording.stop();

    double loudest = 0;
    const int before = int(0.55 * recordRate);
    for (int i = 0; i < before && i < samples.size(); ++i)
        loudest = std::max(loudest, std::abs(samples[i]));
    QCOMPARE(loudest, 0.0);
    QCOMPARE(listen(samples, 950).spans, 1);
}

namespace {

std::mutex alarmWarningsMutex;
QStringList alarmWarnings; // written on the ring thread
QtMessageHandler previousHandler = nullptr;

void keepAlarmWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category
        && QByteArray(context.category) == "tavelin.alarm") {
        const std::lock_guard<std::mutex> lock(alarmWarningsMutex);
        alarmWarnings.append(message);
    } else
        previousHandler(type, context, message);
}

} // namespace

void PlaySoundTest::noSoundServerIsSaidOnce()
{
    const QString good = writeFile("good.wav", toneWav(pcm(16), 950, 0.3));
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + m_dir->filePath("no-server")));
    previousHandler = qInstallMessageHandler(keepAlarmWarnings);
    for (int ring = 0; ring < 3; ++ring) {
        QVERIFY(sound::PlaySound(QFile::encodeName(good).constData(), sound::SND_ASYNC));
        QTest::qWait(300); // each ring tries the server on the sound's own thread
    }
    qInstallMessageHandler(previousHandler);
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    const std::lock_guard<std::mutex> lock(alarmWarningsMutex);
    QCOMPARE(alarmWarnings.size(), 1);
    QVERIFY2(alarmWarnings.first().contains("no sound server"), qPrintable(alarmWarnings.first()));
}

QTEST_GUILESS_MAIN(PlaySoundTest)
#include "tst_play_sound.moc"
