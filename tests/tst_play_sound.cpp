// The alarm's sound layer heard on the null sink's monitor: PulseAudio's player on Linux, the
// real PlaySound (Wine's winmm under test) on Windows.
#include "platform/play_sound.h"
#include "monitor_recording.h"
#include "test_platform.h"
#include "wav_bytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#ifdef TAVELIN_RING_AND_EXIT
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace wavbytes;

namespace {

// ---- listening on the null sink ----

using testsupport::MonitorRecording;

constexpr int recordRate = MonitorRecording::sampleRate;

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
    double seconds = 0; // the length of the windows in which it sounds
    double firstStart = -1; // where the first stretch begins, in seconds of the recording
    double lastEnd = -1; // where the last one ends
    int dropOuts = 0; // short gaps bridged inside a stretch
};

// A gap shorter than this inside a sound is a drop-out of the sound server's stream, not a second
// sound: Wine's winmm feeds the server from a thread of its own, which a loaded machine can keep
// from running for tens of milliseconds, and at a load of 35 on 15 cores our own stream missed
// more than 100 ms. A second ring comes no sooner than the sound's length (0.6 s and more here).
constexpr int dropOutWindows = 15; // 300 ms

Heard listen(const QVector<double> &samples, double hz)
{
    constexpr int window = recordRate / 50; // 20 ms
    Heard heard;
    int lastSounding = -1 - dropOutWindows; // index of the last window in which the tone sounded
    int index = 0;
    for (int first = 0; first + window <= samples.size(); first += window, ++index) {
        if (toneLevel(samples, hz, first, window) <= 0.05)
            continue;
        if (index - lastSounding > 1 && index - lastSounding <= dropOutWindows)
            ++heard.dropOuts;
        if (index - lastSounding > dropOutWindows) {
            ++heard.spans;
            if (heard.firstStart < 0)
                heard.firstStart = double(first) / recordRate;
        }
        heard.seconds += double(window) / recordRate;
        heard.lastEnd = double(first + window) / recordRate;
        lastSounding = index;
    }
    return heard;
}

QString describe(const Heard &heard)
{
    return QString("%1 stretches, from %2 s to %3 s, sounding for %4 s with %5 drop-outs")
            .arg(heard.spans)
            .arg(heard.firstStart, 0, 'f', 2)
            .arg(heard.lastEnd, 0, 'f', 2)
            .arg(heard.seconds, 0, 'f', 2)
            .arg(heard.dropOuts);
}

// The null sink's silence is exact zeros; anything above this is a sound.
constexpr double quietLevel = 1.0 / 1024;

double loudest(const QVector<double> &samples, int first, int last)
{
    double level = 0;
    for (int i = std::max(first, 0); i < last && i < samples.size(); ++i)
        level = std::max(level, std::abs(samples[i]));
    return level;
}

// Waits until the monitor's last 0.3 s are silent: what an earlier case rang has come out, however
// late Wine put it out under load (a case once heard the sound of the one before). Returns the
// sample where that quiet begins, or -1 if it never came.
int waitForQuiet(const MonitorRecording &recording)
{
    constexpr int quiet = int(0.3 * recordRate);
    QElapsedTimer waited;
    waited.start();
    do {
        const QVector<double> samples = recording.samplesSoFar();
        if (samples.size() >= quiet
            && loudest(samples, samples.size() - quiet, samples.size()) < quietLevel)
            return samples.size() - quiet;
        QTest::qWait(50);
    } while (waited.elapsed() < 10000);
    return -1;
}

// Records until the tone has sounded and then been silent for 1.5 s, the time a second ring
// would have had to begin, or until 10 s have passed without that.
Heard recordTone(MonitorRecording &recording, double hz)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QTest::qWait(100);
        const QVector<double> samples = recording.samplesSoFar();
        const Heard heard = listen(samples, hz);
        if ((heard.spans > 0 && double(samples.size()) / recordRate - heard.lastEnd > 1.5)
            || waited.elapsed() > 10000)
            return heard;
    }
}

} // namespace

class PlaySoundTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ringIsHeardOnceAndReturnsAtOnce_data();
    void ringIsHeardOnceAndReturnsAtOnce();
    void purgeSilencesAtOnce();
    void aNewRingReplacesTheSoundPlaying();
    void relativePathIsTheWorkingFolders();
    void missingOrUnreadableFileIsSilent_data();
    void missingOrUnreadableFileIsSilent();
    void exitIsNotHeldByTheSound();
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

// The rung tones' length.
constexpr double toneSeconds = 0.6;

void PlaySoundTest::ringIsHeardOnceAndReturnsAtOnce_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("hz");
    QTest::newRow("PCM 16-bit mono") << toneWav(pcm(16), 660, toneSeconds) << 660.0;
    QTest::newRow("extensible PCM 16-bit stereo")
            << toneWav(extensible(1, 16, 2), 880, toneSeconds) << 880.0;
    QTest::newRow("PCM 8-bit at 22.05 kHz")
            << toneWav(pcm(8, 1, 22050), 1000, toneSeconds) << 1000.0;
    QTest::newRow("PCM 24-bit stereo") << toneWav(pcm(24, 2), 1200, toneSeconds) << 1200.0;
    QTest::newRow("extensible float") << toneWav(extensible(3, 32, 2), 1400, toneSeconds) << 1400.0;
    QTest::newRow("float 64-bit") << toneWav(floating(64), 1600, toneSeconds) << 1600.0;
}

void PlaySoundTest::ringIsHeardOnceAndReturnsAtOnce()
{
    QFETCH(QByteArray, file);
    QFETCH(double, hz);
    if (QSysInfo::productType() == "windows"
        && QByteArray(QTest::currentDataTag()) == "float 64-bit")
        QSKIP("Wine's winmm opens no wave device for 64-bit float: winepulse takes float of 32 "
              "bits "
              "and the ACM converter only PCM");
    const QString path = writeFile("tone.wav", file);
    QVERIFY(!path.isEmpty());

    MonitorRecording recording;
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    QVERIFY(waitForQuiet(recording) >= 0);
    QElapsedTimer call;
    call.start();
    QVERIFY(sound::PlaySound(QFile::encodeName(path).constData(), sound::SND_ASYNC));
    const qint64 callMsec = call.elapsed();
    const Heard heard = recordTone(recording, hz);
    qInfo("%s", qPrintable(describe(heard)));

    // The call came back while the 0.6 s tone had hardly begun.
    QVERIFY2(callMsec < 300, qPrintable(QString("the call took %1 ms").arg(callMsec)));
    QVERIFY2(heard.spans == 1, qPrintable(describe(heard)));
    // Rung once for its whole length: from its first sound to its last at least as long as the
    // tone, less the windows at its edges. Under load Wine's stream drops out now and then, losing
    // some of what it missed and stretching the rest (0.6 s sounded over 0.96 s with 4 drop-outs
    // at a load of 75), so only half of the tone need sound, and the span may grow short of a
    // second ring's: a tone rung twice over sounds 1.2 s, one rung in a loop sounds on.
    const double length = heard.lastEnd - heard.firstStart;
    QVERIFY2(length > toneSeconds - 0.1 && length < 1.9 * toneSeconds
                     && heard.seconds > toneSeconds / 2 && heard.seconds < 1.5 * toneSeconds,
             qPrintable(describe(heard)));
}

void PlaySoundTest::purgeSilencesAtOnce()
{
    const double hz = 740;
    const QString path = writeFile("long.wav", toneWav(pcm(16, 2), hz, 3.0));
    MonitorRecording recording;
    QVERIFY2(recording.start(), qPrintable(recording.error()));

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
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    QVERIFY(waitForQuiet(recording) >= 0);
    sound::PlaySound(QFile::encodeName(first).constData(), sound::SND_ASYNC);
    QTRY_VERIFY_WITH_TIMEOUT(listen(recording.samplesSoFar(), 600).seconds >= 0.2, 10000);
    sound::PlaySound(QFile::encodeName(second).constData(), sound::SND_ASYNC);
    const Heard secondHeard = recordTone(recording, 1300);
    const Heard firstHeard = listen(recording.stop(), 600);

    QVERIFY2(secondHeard.spans == 1 && secondHeard.seconds > 0.3,
             qPrintable(describe(secondHeard)));
    // The first tone stops as the second begins: one sound at a time.
    QVERIFY2(firstHeard.spans == 1 && firstHeard.firstStart < secondHeard.firstStart
                     && firstHeard.lastEnd < secondHeard.firstStart + 0.1,
             qPrintable(describe(firstHeard) + " / " + describe(secondHeard)));
}

// The alarm's "music/wendro.wav" is the working folder's, even where the program's own folder
// holds a file of that name: Windows looks a bare relative name up there first.
void PlaySoundTest::relativePathIsTheWorkingFolders()
{
    const QString ownMusic = QCoreApplication::applicationDirPath() + "/music";
    const QString ownAlarm = ownMusic + "/wendro.wav";
    if (QFile::exists(ownAlarm))
        QSKIP("the program's folder holds a music/wendro.wav of someone else's");
    const bool madeOwnMusic = !QDir(ownMusic).exists() && QDir().mkpath(ownMusic);
    const auto removeOwn = qScopeGuard([&] {
        QFile::remove(ownAlarm);
        if (madeOwnMusic)
            QDir().rmdir(ownMusic);
    });
    QFile own(ownAlarm);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write(toneWav(pcm(16), 1500, 0.5));
    own.close();
    QVERIFY(QDir(m_dir->path()).mkdir("music"));
    QVERIFY(!writeFile("music/wendro.wav", toneWav(pcm(16), 520, 0.5)).isEmpty());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    MonitorRecording recording;
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    QVERIFY(waitForQuiet(recording) >= 0);
    QVERIFY(sound::PlaySound("music/wendro.wav", sound::SND_ASYNC));
    const Heard heard = recordTone(recording, 520);
    QVERIFY2(heard.spans == 1, qPrintable(describe(heard)));
    QCOMPARE(listen(recording.stop(), 1500).spans, 0);
}

void PlaySoundTest::missingOrUnreadableFileIsSilent_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind :
         {"missing", "garbage", "folder", "FIFO", "link to /dev/zero", "longer than ten minutes"})
        QTest::newRow(kind) << kind;
}

void PlaySoundTest::missingOrUnreadableFileIsSilent()
{
    QFETCH(QString, kind);
    const bool windows = QSysInfo::kernelType() == QLatin1String("winnt");
    QString path = m_dir->filePath("alarm.wav");
    if (kind == "garbage") {
        path = writeFile("garbage.wav", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "FIFO") {
        if (!testplatform::makeFifo(path))
            QSKIP("no FIFOs among Windows files");
    } else if (kind == "link to /dev/zero") {
        if (windows)
            QSKIP("no devices among Windows files");
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "longer than ten minutes") {
        if (windows)
            QSKIP("the real PlaySound reads its files itself");
        // A sparse file: 300 MB as its size says, more than ten minutes of 48 kHz stereo
        // in 32-bit samples, so it is refused before a byte is read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(toneWav(pcm(16), 950, 0.3));
        QVERIFY(file.resize(300 * 1000 * 1000));
    }
    const QString good = writeFile("good.wav", toneWav(pcm(16), 950, 0.3));
    MonitorRecording recording;
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    const int quietFrom = waitForQuiet(recording);
    QVERIFY(quietFrom >= 0);
    QElapsedTimer call;
    call.start();
    QVERIFY(sound::PlaySound(QFile::encodeName(path).constData(), sound::SND_ASYNC));
    QVERIFY2(call.elapsed() < 300, qPrintable(QString("the call took %1 ms").arg(call.elapsed())));
    recording.record(600);
    // The layer is still there for the next sound: nothing it was given holds its thread.
    sound::PlaySound(QFile::encodeName(good).constData(), sound::SND_ASYNC);
    const Heard heard = recordTone(recording, 950);
    const QVector<double> samples = recording.stop();

    // The good file's tone, and it alone.
    QVERIFY2(heard.spans == 1 && heard.lastEnd - heard.firstStart < 0.4,
             qPrintable(describe(heard)));
    // Nothing sounded from the quiet before the first call until the good file's tone.
    const double level = loudest(samples, quietFrom, int(heard.firstStart * recordRate));
    QVERIFY2(level < quietLevel,
             qPrintable(QString("a level of %1 before the tone at %2 s")
                                .arg(level)
                                .arg(heard.firstStart)));
}

// A sound server that takes the connection and never answers holds the sound's thread; the
// process ends all the same, soon after main returns.
void PlaySoundTest::exitIsNotHeldByTheSound()
{
#ifndef TAVELIN_RING_AND_EXIT
    QSKIP("the real PlaySound is Windows' own");
#else
    // Listening is all it does: the kernel completes the connection, and no reply ever comes.
    const QByteArray serverPath = QFile::encodeName(m_dir->filePath("silent-server"));
    const int silentServer = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(silentServer >= 0);
    const auto closeServer = qScopeGuard([&] { ::close(silentServer); });
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(serverPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, serverPath.constData(), size_t(serverPath.size()));
    QVERIFY(::bind(silentServer, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(silentServer, 4) == 0);
    const QString good = writeFile("good.wav", toneWav(pcm(16), 950, 3.0));
    QProcess ringer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", "unix:" + QFile::decodeName(serverPath));
    ringer.setProcessEnvironment(environment);
    ringer.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer ending;
    ending.start();
    ringer.start(TAVELIN_RING_AND_EXIT, {good});
    QVERIFY(ringer.waitForStarted());
    const bool ended = ringer.waitForFinished(20000);
    qInfo("the process ended %lld ms after it started", ending.elapsed());
    if (!ended) {
        ringer.kill();
        ringer.waitForFinished();
    }
    QVERIFY2(ended, "the sound's thread held the process");
    QCOMPARE(ringer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ringer.exitCode(), 0);
#endif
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
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        QSKIP("the real PlaySound needs no sound server of ours to reach");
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
