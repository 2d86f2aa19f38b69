// The demo asset pack as the program meets it. The generator writes the pack twice, at the same
// time, into two temporary folders; the tests compare the two, read the pack with the program's
// own catalogue and menu, play its movies with QMovie, decode its sounds with Qt Multimedia
// (GStreamer, as the program plays them) and lay the real window's hot spots over the idle frame.
#include "gif_writer.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QAudioDecoder>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include <csignal>
#include <sys/resource.h>

#ifndef TAVELIN_DEMO_ASSETS_BIN
#error "the build passes the generator's path in TAVELIN_DEMO_ASSETS_BIN"
#endif

namespace {

// Every file under root, relative to it, with its SHA-256.
QMap<QString, QByteArray> fingerprints(const QString &root)
{
    // A QMap keeps its keys sorted, so two trees can be compared key by key whatever order the
    // directory walk took.
    QMap<QString, QByteArray> sums;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Paths relative to the root make the keys of two packs in different folders equal.
        sums.insert(QDir(root).relativeFilePath(file.fileName()),
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return sums;
}

// The length comes from the samples actually decoded, not from what the file claims. The loudness
// is a fraction of full scale, from 0 to 1, and error stays empty when decoding ran to its end.
struct Decoded
{
    double seconds = 0;
    double rms = 0;
    QString error;
};

// Decodes a sound to 16-bit mono at 44.1 kHz through Qt Multimedia.
Decoded decode(const QString &path)
{
    // The arithmetic below depends on this format: the qint16 buffer type, one sample per moment,
    // the 44100 that turns samples into seconds and the 32768 of full scale. Change them together.
    QAudioFormat format;
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setSampleType(QAudioFormat::SignedInt);
    format.setSampleSize(16);
    format.setChannelCount(1);
    format.setSampleRate(44100);
    format.setByteOrder(QAudioFormat::LittleEndian);
    qint64 samples = 0;
    double squares = 0;
    Decoded result;
    // A running event loop takes each buffer as it comes; a polling wait would take one per nap.
    QEventLoop loop;
    QAudioDecoder decoder;
    decoder.setAudioFormat(format);
    decoder.setSourceFilename(QFileInfo(path).absoluteFilePath());
    // The handlers capture locals by reference, which holds because they run inside loop.exec(),
    // before this function returns. Each signal takes one buffer.
    QObject::connect(&decoder, &QAudioDecoder::bufferReady, [&] {
        const QAudioBuffer buffer = decoder.read();
        const auto *data = buffer.constData<qint16>();
        // The sum is kept in double. Sixty seconds are 2,646,000 samples, each adding at most
        // 2^30, or about 2.8e15 in all, which a double still counts exactly.
        for (int i = 0; i < buffer.sampleCount(); ++i)
            squares += double(data[i]) * data[i];
        samples += buffer.sampleCount();
    });
    // Three events end the loop: the decoder finishing, an error or the time limit. The last two
    // leave a text in result.error, by which the caller tells them from a normal end.
    QObject::connect(&decoder, &QAudioDecoder::finished, &loop, &QEventLoop::quit);
    QObject::connect(&decoder, QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error), [&] {
        result.error = decoder.errorString();
        loop.quit();
    });
    // The loop is the timer's context object, so a timer still pending when the function returns
    // is dropped with it and cannot touch locals that are gone.
    QTimer::singleShot(30000, &loop, [&] {
        result.error = QStringLiteral("decoding took longer than 30 s");
        loop.quit();
    });
    // Started only once every handler is connected, so no early buffer goes uncounted.
    decoder.start();
    loop.exec();
    result.seconds = samples / 44100.0;
    // With no samples the division is skipped and the loudness is 0. A steady amplitude of 16384
    // would give 16384 / 32768 = 0.5.
    result.rms = samples ? std::sqrt(squares / samples) / 32768 : 0;
    return result;
}

// The share of a rectangle's pixels that are painted in the image.
double paintedShare(const QImage &image, const QRect &rect)
{
    // Clipping to the image keeps pixel() within its valid range. A rectangle wholly outside gives
    // 0.
    const QRect inside = rect & image.rect();
    if (inside.isEmpty())
        return 0;
    int painted = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    // Divides by the area of the whole rectangle, not of the clipped one, so whatever hangs over
    // the edge counts as unpainted: a 10x10 rectangle half outside and otherwise fully painted
    // gives 0.5. The division cannot meet a zero area, as an empty rectangle has returned above.
    return double(painted) / (rect.width() * rect.height());
}

// Pixels between two rectangles, 0 when they touch or overlap.
int gapBetween(const QRect &a, const QRect &b)
{
    // right() is the last column inside, so one more is taken off: columns 0 to 9 and a neighbour
    // starting at 15 give 15 - 9 - 1 = 5. The other difference is then negative, and the 0 in the
    // list wins when the two overlap.
    const int dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const int dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    // The larger of the two axis gaps, not the diagonal: 5 across and 3 down give 5.
    return std::max(dx, dy);
}

// Looks up a window's button by the field name used in the test rows. The table holds pointers to
// members and no window, so it can be built once and applied to each new pet_init.
QPushButton *hotSpot(const pet_init &pet, const QString &name)
{
    static const QHash<QString, QPushButton * pet_init::*> members {
            {"head_button", &pet_init::head_button},
            {"head2_button", &pet_init::head2_button},
            {"neck_button", &pet_init::neck_button},
            {"earleft_button", &pet_init::earleft_button},
            {"earright_button", &pet_init::earright_button},
            {"laugh_button", &pet_init::laugh_button},
            {"talk1_button", &pet_init::talk1_button},
            {"angry_button", &pet_init::angry_button},
            {"talk2_button", &pet_init::talk2_button}};
    // The name must be one of the keys above, since value() gives a null member pointer for any
    // other. A new row in hotSpotsLieOnTheFigure_data() with a new button needs an entry here too.
    return pet.*members.value(name);
}

QStringList menuTexts(const QList<QAction *> &entries)
{
    QStringList texts;
    for (const QAction *entry : entries)
        texts << entry->text();
    return texts;
}

} // namespace

// initTestCase() generates both packs and loads the manifest once; the tests then share them and
// must leave them unchanged, so those that write files use temporary folders of their own. init()
// makes the first pack the current directory around each test row. The _data slots run before
// init(), so they only put relative paths together and open nothing.
class DemoAssetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyRunWritesTheSameBytes();
    void catalogueAndMenuShowEveryClip();
    void moviesPlayAsLoops_data();
    void moviesPlayAsLoops();
    void soundsDecodeToTheirLength_data();
    void soundsDecodeToTheirLength();
    void alarmChimeIsClassicPcm();
    void picturesFitTheirButtons_data();
    void picturesFitTheirButtons();
    void hotSpotsLieOnTheFigure_data();
    void hotSpotsLieOnTheFigure();
    void gifWriterFailsLoudly_data();
    void gifWriterFailsLoudly();
    void packOnAFullDiskFailsAndIsNotDone();

private:
    QJsonObject manifestEntry(const QString &file) const;

    QTemporaryDir m_pack;
    QTemporaryDir m_second;
    QJsonObject m_manifest;
    QString m_previousDir;
};

void DemoAssetsTest::initTestCase()
{
    QVERIFY(m_pack.isValid() && m_second.isValid());
    // Both processes are started before either is waited for, so their runs can overlap. Output
    // that depended on the moment of the run or on shared scratch files could then differ between
    // the packs.
    QProcess first, second;
    first.start(QStringLiteral(TAVELIN_DEMO_ASSETS_BIN), {m_pack.path()});
    second.start(QStringLiteral(TAVELIN_DEMO_ASSETS_BIN), {m_second.path()});
    QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
    // An exit code means something only after a normal exit, so the status is checked first. On
    // failure the generator's own error output becomes the message.
    QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0,
             first.readAllStandardError().constData());
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    qInfo("%s", first.readAllStandardOutput().constData());

    // The path is built from the pack's folder because init() has not yet made that folder
    // current.
    QFile manifest(QDir(m_pack.path()).filePath("demo-pack.json"));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    m_manifest = QJsonDocument::fromJson(manifest.readAll()).object();
    // Broken JSON parses to an empty object, so this check catches a damaged manifest as well as
    // one that lists nothing. Without it soundsDecodeToTheirLength_data() would have no files to
    // turn into rows.
    QVERIFY(!m_manifest.value("files").toArray().isEmpty());
}

void DemoAssetsTest::init()
{
    // The window and the tests name files relative to the pack, such as "image/main.gif". The
    // previous directory is kept so that cleanup() can go back to it after every row, passed or
    // failed.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_pack.path()));
}

void DemoAssetsTest::cleanup()
{
    QDir::setCurrent(m_previousDir);
}

QJsonObject DemoAssetsTest::manifestEntry(const QString &file) const
{
    for (const QJsonValue &entry : m_manifest.value("files").toArray()) {
        if (entry.toObject().value("file").toString() == file)
            return entry.toObject();
    }
    // An unknown file gives an empty object, whose numbers read as 0, so a comparison with a real
    // frame count fails instead of crashing.
    return {};
}

void DemoAssetsTest::everyRunWritesTheSameBytes()
{
    const QMap<QString, QByteArray> first = fingerprints(m_pack.path());
    const QMap<QString, QByteArray> second = fingerprints(m_second.path());
    // Comparing the names first finds files that only one pack has; the loop then needs to walk
    // just one map and can name the file whose content differs.
    QCOMPARE(first.keys(), second.keys());
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QVERIFY2(it.value() == second.value(it.key()), qPrintable(it.key() + " differs"));
}

void DemoAssetsTest::catalogueAndMenuShowEveryClip()
{
    pet_init pet;
    // The references bind to the window's fields, so the counts and lists are the ones the program
    // itself uses.
    const struct
    {
        const char *folder;
        const QStringList &clips;
        int count;
    } voices[] = {
            {"laugh", pet.LaughFile, pet.LaughFileNum}, {"angry", pet.AngryFile, pet.AngryFileNum},
            {"cute", pet.CuteFile, pet.CuteFileNum},    {"niko", pet.nikoFile, pet.nikoFileNum},
            {"head", pet.headFile, pet.headFileNum},    {"talk1", pet.talk1File, pet.talk1FileNum},
            {"talk2", pet.talk2File, pet.talk2FileNum}};
    for (const auto &voice : voices) {
        QVERIFY2(voice.count >= 2 && voice.count <= 4, voice.folder);
        // The clip paths are relative, so they are found only because the pack is the current
        // directory.
        for (const QString &clip : voice.clips)
            QVERIFY2(QFile::exists(clip), qPrintable(clip));
    }

    // Fills the four lists of menu entries, which are empty until the menu is first built. The
    // table below must therefore be read after this call.
    pet.subMenuEvent();
    const struct
    {
        const char *folder;
        const QStringList &names;
        const QStringList &clips;
        const QList<QAction *> &entries;
    } tracks[] = {{"sing", pet.SingFileName, pet.SingFilePath, pet.sings},
                  {"music", pet.MusicFileName, pet.MusicFilePath, pet.musics},
                  {"bgm", pet.BgmFileName, pet.BgmFilePath, pet.bgms},
                  {"chaos", pet.ChaoFileName, pet.ChaoFilePath, pet.chaos}};
    for (const auto &track : tracks) {
        // The names as the file system spells them, Chinese included, reach the menu unchanged.
        QStringList stems
                = QDir(QStringLiteral("music/") + track.folder).entryList({"*.mp3"}, QDir::Files);
        for (QString &stem : stems)
            stem.chop(4);
        // Sorted copies serve for the comparison with the folder, as the two listings may differ
        // in order. The unsorted names are compared with the menu below, where the order has to
        // match entry for entry.
        QStringList names = track.names;
        stems.sort();
        names.sort();
        QCOMPARE(names, stems);
        QVERIFY2(track.names.size() >= 2 && track.names.size() <= 3, track.folder);
        QCOMPARE(menuTexts(track.entries), track.names);
        for (const QString &clip : track.clips)
            QVERIFY2(QFile::exists(clip), qPrintable(clip));
    }
    // At least one song must begin with a Chinese character; otherwise the checks above could pass
    // without a non-Latin name ever reaching the menu.
    QVERIFY(std::any_of(
            pet.SingFileName.cbegin(), pet.SingFileName.cend(),
            [](const QString &name) { return name.front().script() == QChar::Script_Han; }));
}

void DemoAssetsTest::moviesPlayAsLoops_data()
{
    QTest::addColumn<QString>("file");
    for (const char *name : {"init1", "main", "openeyetalk", "lefttalk1", "righttalk", "ao",
                             "uptalk", "closeeyetalk", "wink", "sad", "dizi", "sing2", "sing3"}) {
        const QString file = QStringLiteral("image/%1.gif").arg(QLatin1String(name));
        QTest::newRow(name) << file;
    }
}

// Steps a QMovie and a QImageReader through the same file in parallel: the movie supplies the
// pictures as the program shows them, the reader the delays. Both must advance exactly once per
// pass, or a delay would be checked against the wrong frame.
void DemoAssetsTest::moviesPlayAsLoops()
{
    QFETCH(QString, file);
    QMovie movie(file);
    QVERIFY(movie.isValid());
    QVERIFY2(movie.frameCount() > 1, qPrintable(QString::number(movie.frameCount())));
    // QMovie reports -1 for a movie that repeats without end.
    QCOMPARE(movie.loopCount(), -1);
    // A movie absent from the manifest reads as 0 frames there and fails here.
    QCOMPARE(manifestEntry(file).value("frames").toInt(), movie.frameCount());
    // Loads the first frame, so the loop must not step forward on its first pass.
    QVERIFY(movie.jumpToFrame(0));
    // The delays as the file gives them: QMovie's nextFrameDelay() is what is left of the delay
    // once the frame is decoded, so it shrinks on a loaded machine.
    QImageReader reader(file);
    for (int frame = 0; frame < movie.frameCount(); ++frame) {
        if (frame > 0)
            QVERIFY(movie.jumpToNextFrame());
        const QImage image = movie.currentImage();
        QCOMPARE(image.size(), QSize(720, 600));
        // Reading moves the reader to the next frame, and nextImageDelay() then tells how long the
        // frame just read is shown. GIF stores delays in hundredths of a second, so the values
        // that can pass are 70 to 120 ms.
        QVERIFY(!reader.read().isNull());
        // Eight to fifteen frames a second.
        QVERIFY2(
                reader.nextImageDelay() >= 66 && reader.nextImageDelay() <= 125,
                qPrintable(
                        QStringLiteral("frame %1: %2 ms").arg(frame).arg(reader.nextImageDelay())));
        // Two opposite corners must be clear, so the movie has a transparent background and not a
        // painted canvas.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(719, 599)), 0);
        // Rules out blank frames: 15 percent of 720x600 is 64,800 pixels.
        QVERIFY(paintedShare(image, image.rect()) > 0.15);
    }
}

// Makes one row for every sound in the manifest, so a newly generated sound is tested without an
// edit here. The limits come from the folder the sound lies in.
void DemoAssetsTest::soundsDecodeToTheirLength_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("expectedSeconds");
    QTest::addColumn<double>("shortest");
    QTest::addColumn<double>("longest");
    int rows = 0;
    for (const QJsonValue &value : m_manifest.value("files").toArray()) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        if (entry.value("kind").toString() != "mp3" && entry.value("kind").toString() != "wav")
            continue;
        // The widest limits come first and are narrowed below. Background music and the alarm
        // sound are matched before the last branch, which would otherwise take them for voice
        // clips of at most 8 seconds; songs in the three other track folders keep 0.3 to 60.
        double shortest = 0.3, longest = 60;
        if (file.startsWith("music/bgm/"))
            shortest = 20, longest = 40;
        else if (file == "music/wendro.wav")
            shortest = 3, longest = 5;
        else if (!file.startsWith("music/sing/") && !file.startsWith("music/music/")
                 && !file.startsWith("music/chaos/"))
            longest = 8; // a voice clip
        // A manifest entry without a length gives 0 seconds. That cannot pass, since the decoded
        // sound must last at least 0.3 and lie within 0.15 of it.
        QTest::newRow(qPrintable(file))
                << file << entry.value("seconds").toDouble() << shortest << longest;
        ++rows;
    }
    // At least 25 rows. Without this a manifest that lost its sounds would leave few or no rows,
    // and nothing would fail. The 14 and the 8 agree with the minimum of two clips in seven voice
    // folders and four track folders that catalogueAndMenuShowEveryClip() asks for.
    QVERIFY(rows >= 2 + 7 * 2 + 4 * 2 + 1);
}

void DemoAssetsTest::soundsDecodeToTheirLength()
{
    QFETCH(QString, file);
    QFETCH(double, expectedSeconds);
    QFETCH(double, shortest);
    QFETCH(double, longest);
    QVERIFY(QFile::exists(file));
    const Decoded sound = decode(file);
    // Checked before the length, because a decoder that failed or ran out of time leaves only the
    // part counted so far.
    QVERIFY2(sound.error.isEmpty(), qPrintable(sound.error));
    // An MP3 may decode to a frame of padding more than was encoded.
    QVERIFY2(std::abs(sound.seconds - expectedSeconds) < 0.15,
             qPrintable(QStringLiteral("%1 s decoded, %2 s written")
                                .arg(sound.seconds)
                                .arg(expectedSeconds)));
    QVERIFY2(sound.seconds >= shortest && sound.seconds <= longest,
             qPrintable(QString::number(sound.seconds)));
    // Fails a sound of the right length that is silent or nearly so: 0.03 of full scale is an
    // amplitude of about 983 out of 32768.
    QVERIFY2(sound.rms > 0.03, qPrintable(QStringLiteral("RMS %1").arg(sound.rms)));
}

void DemoAssetsTest::alarmChimeIsClassicPcm()
{
    // The alarm's sound layer, like Windows' PlaySound, wants the classic 16-byte PCM header.
    QFile wav(QStringLiteral("music/wendro.wav"));
    QVERIFY(wav.open(QIODevice::ReadOnly));
    // The classic header is 44 bytes: 12 for the RIFF part, 8 + 16 for the format chunk and 8 for
    // the start of the data chunk.
    const QByteArray header = wav.read(44);
    QCOMPARE(header.mid(0, 4), QByteArray("RIFF"));
    // Bytes 4 to 7 hold the RIFF size, which depends on the length of the sound and is passed
    // over.
    QCOMPARE(header.mid(8, 8), QByteArray("WAVEfmt "));
    // The numbers are read byte by byte as little endian, so the result does not depend on the
    // machine's byte order or on alignment.
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    QCOMPARE(qFromLittleEndian<quint32>(bytes + 16), 16u); // format chunk size
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 20), quint16(1)); // WAVE_FORMAT_PCM
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 34), quint16(16)); // bits per sample
    // The data chunk starts at 12 + 8 + 16 = 36 only if the format chunk has its short form and no
    // other chunk stands between them.
    QCOMPARE(header.mid(36, 4), QByteArray("data"));
}

void DemoAssetsTest::picturesFitTheirButtons_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::newRow("play") << "image/play.png" << QSize(30, 30);
    QTest::newRow("pause") << "image/pause.png" << QSize(30, 30);
    QTest::newRow("stop") << "image/stop.png" << QSize(30, 30);
    QTest::newRow("clock") << "image/tavelinclock.png" << QSize(150, 100);
}

void DemoAssetsTest::picturesFitTheirButtons()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const QImage image(file);
    // A picture that cannot be loaded has size 0x0 and stops here, before any pixel is asked for.
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    const double painted = paintedShare(image, image.rect());
    // Neither nearly empty nor a filled rectangle: of the 900 pixels of a 30x30 picture, more than
    // 270 and fewer than 855 must be painted.
    QVERIFY2(painted > 0.3 && painted < 0.95, qPrintable(QString::number(painted)));
}

// The spot is a key of the table in hotSpot(), the region a key under "figureRegions" in the
// manifest; both have to match exactly. talk1_button has two rows because it must reach both the
// face and the chest.
void DemoAssetsTest::hotSpotsLieOnTheFigure_data()
{
    QTest::addColumn<QString>("spot");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("onRegion"); // false: near it, on painted pixels of the figure
    QTest::newRow("head on the head") << "head_button"
                                      << "head" << true;
    QTest::newRow("head2 on the head") << "head2_button"
                                       << "head" << true;
    QTest::newRow("neck on the head") << "neck_button"
                                      << "head" << true;
    QTest::newRow("left ear spot by the left ear") << "earleft_button"
                                                   << "earLeft" << false;
    QTest::newRow("right ear spot by the right ear") << "earright_button"
                                                     << "earRight" << false;
    QTest::newRow("laugh on the face") << "laugh_button"
                                       << "face" << true;
    QTest::newRow("talk1 on the face") << "talk1_button"
                                       << "face" << true;
    QTest::newRow("talk1 on the chest") << "talk1_button"
                                        << "chest" << true;
    QTest::newRow("angry on the chest") << "angry_button"
                                        << "chest" << true;
    QTest::newRow("talk2 on the dress") << "talk2_button"
                                        << "skirt" << true;
}

// Lays the button rectangles of a real window over the first frame of the idle movie and the
// region boxes the generator recorded, so a change to either the window's layout or the drawing
// can fail it.
void DemoAssetsTest::hotSpotsLieOnTheFigure()
{
    QFETCH(QString, spot);
    QFETCH(QString, region);
    QFETCH(bool, onRegion);
    QImageReader reader(QStringLiteral("image/main.gif"));
    const QImage idle = reader.read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(idle.size(), QSize(720, 600));
    const QJsonArray box = m_manifest.value("figureRegions").toObject().value(region).toArray();
    // A region missing from the manifest gives an empty array, which is caught here before its
    // four numbers are used as x, y, width and height.
    QCOMPARE(box.size(), 4);
    const QRect part(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());

    pet_init pet;
    // The test never calls show() itself, so this passes only if the constructor shows the window.
    // Positions are read after the wait, when the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&pet));
    QPushButton *button = hotSpot(pet, spot);
    QVERIFY2(button, qPrintable(spot + " does not exist"));
    // The button must be a child of the label that carries the movie, as its position is about to
    // be used as a position in the frame.
    QCOMPARE(button->parentWidget(), pet.giflabel);
    // Label coordinates are taken as frame coordinates one to one, with the frame's top left
    // corner at the label's.
    const QRect rect(button->mapTo(pet.giflabel, QPoint(0, 0)), button->size());

    const double onFigure = paintedShare(idle, rect);
    qInfo("%s at %d,%d %dx%d: %.0f%% painted", qPrintable(spot), rect.x(), rect.y(), rect.width(),
          rect.height(), onFigure * 100);
    QVERIFY2(onFigure >= 0.25, qPrintable(QString::number(onFigure)));
    if (onRegion) {
        // The painted share of the overlap times its area is a count of painted pixels; divided by
        // the spot's area it becomes a share of the spot. For a 100x50 spot overlapping the region
        // by 40x50, 90 percent painted, it is 0.9 * 2000 / 5000 = 0.36. Without an overlap it is
        // 0.
        const double onPart = paintedShare(idle, rect & part) * (rect & part).width()
                * (rect & part).height() / (rect.width() * rect.height());
        QVERIFY2(onPart >= 0.2,
                 qPrintable(QStringLiteral("%1 of the spot on the %2").arg(onPart).arg(region)));
    } else {
        // A spot beside its region may be at most 32 pixels away on either axis; the check above
        // has already required a quarter of it to lie on the figure.
        QVERIFY2(gapBetween(rect, part) <= 32, qPrintable(QString::number(gapBetween(rect, part))));
    }
}

void DemoAssetsTest::gifWriterFailsLoudly_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("delayMsec");
    // A full disk: -1, none; 0, room for all but the file's last byte, the trailer giflib writes
    // as it closes; else room for that many bytes.
    QTest::addColumn<int>("roomBytes");
    // GIF keeps delays and canvas sides in 16-bit fields. These three rows are each one past the
    // limit: 655360 ms are 65536 hundredths of a second.
    QTest::newRow("delay over 65535 cs") << 8 << 8 << 655360 << -1;
    QTest::newRow("canvas wider than 65535") << 65536 << 1 << 100 << -1;
    QTest::newRow("canvas taller than 65535") << 1 << 65536 << 100 << -1;
    QTest::newRow("disk full while writing") << 256 << 256 << 100 << 1024;
    QTest::newRow("disk full as the file closes") << 256 << 256 << 100 << 0;
}

// A file that cannot be written whole is reported, and the name keeps what it held.
void DemoAssetsTest::gifWriterFailsLoudly()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, delayMsec);
    QFETCH(int, roomBytes);
    QTemporaryDir dir;
    // Noise, so the frames do not shrink to a few bytes.
    QVector<assetkit::GifFrame> frames;
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    QRandomGenerator noise(20261219);
    for (int k = 0; k < 2; ++k) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        // Only the full-disk rows need bulky frames; the others must fail because of their size or
        // delay, so plain blue will do.
        if (roomBytes >= 0) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, 0xff000000 | noise.bounded(0x1000000));
            }
        }
        frames.append({image, delayMsec});
    }
    QString error;
    // Writes the movie once without a limit to learn its full size, then leaves room for one byte
    // less. The trial file is removed because the last check allows only movie.gif in the folder.
    if (roomBytes == 0) {
        const QString whole = dir.filePath("whole.gif");
        QVERIFY2(assetkit::writeGif(whole, frames, &error), qPrintable(error));
        roomBytes = int(QFileInfo(whole).size()) - 1;
        QVERIFY(QFile::remove(whole));
    }
    const QString path = dir.filePath("movie.gif");
    // Older content under the target name shows whether a failed write leaves it untouched.
    QFile before(path);
    QVERIFY(before.open(QIODevice::WriteOnly) && before.write("the movie of before") > 0);
    before.close();

    bool written = false;
    if (roomBytes > 0) {
        // A file size limit stands for the full disk: writes past it fail (EFBIG) as they would
        // with ENOSPC, and the signal it would raise is ignored.
        rlimit limit {};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
        // The untouched copy is what restores the limit later. Only the soft limit is lowered, as
        // an ordinary process may raise that again up to the hard one.
        const rlimit saved = limit;
        // SIGXFSZ ends the process by default, so it has to be ignored before the limit takes
        // effect.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = rlim_t(roomBytes);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
        written = assetkit::writeGif(path, frames, &error);
        // The limit covers every file the process writes, so it is lifted right after the one call
        // and before any check, since a failing check returns from the function.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    } else {
        written = assetkit::writeGif(path, frames, &error);
    }
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    qInfo("%s", qPrintable(error));
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), QByteArray("the movie of before"));
    // Nothing else may remain in the folder, such as a half-written temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"movie.gif"});
}

// The build counts the pack as done once its manifest exists: on a full disk the generator says
// why and leaves none, not even an older pack's.
void DemoAssetsTest::packOnAFullDiskFailsAndIsNotDone()
{
    QTemporaryDir pack;
    QFile old(QDir(pack.path()).filePath("demo-pack.json"));
    // Plants an older manifest, so the last check can tell a manifest that was removed from one
    // that was never written.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("{}") == 2);
    old.close();
    // An ignored signal stays ignored across exec, so the generator sees failed writes instead of
    // being killed. The two paths are passed as $0 and $1 and not pasted into the script, so no
    // character in them needs quoting. exec replaces the shell, which makes the exit code the
    // generator's own.
    QProcess generator;
    // bash's ulimit -f counts 1024-byte blocks: no file of the pack may grow past 64 KiB.
    generator.start("bash",
                    {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$1\"",
                     QStringLiteral(TAVELIN_DEMO_ASSETS_BIN), pack.path()});
    QVERIFY(generator.waitForFinished(120000));
    const QByteArray said = generator.readAllStandardError();
    qInfo("%s", said.constData());
    // The generator has to notice the failure and end by itself; death by a signal would count as
    // a crash.
    QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(generator.exitCode(), 1);
    QVERIFY2(said.contains("tavelin-demo-assets: "), said.constData());
    // The two-byte manifest planted above is well within the size limit, so it is gone only if the
    // generator removed it.
    QVERIFY(!QFile::exists(old.fileName()));
}

// The window, its menu and the movies need the QApplication that this main function creates.
QTEST_MAIN(DemoAssetsTest)
#include "tst_demo_assets.moc"
