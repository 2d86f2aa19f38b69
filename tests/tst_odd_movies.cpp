// Movies people bring along: GIFs that are valid but laid out unlike ours (another size, one frame,
// other loop counts, no clear code, local colour tables, some frames opaque, zero delays,
// interlaced). Each one is shown frame by frame as the file says, leaves the hot spots where the
// layout puts them, and keeps her reachable.
#include "asset_dir.h"
#include "character/frame_store.h"
#include "character/stored_gif_format.h"
#include "gif_writer.h"
#include "noise_patch.h"
#include "window/TavelinMain.h"
#include "window/painted_shape.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <cmath>
#include <iterator>
#include <memory>
#include <optional>

namespace {

constexpr int noLoopExtension = -1;

enum class Placement {
    Centred, // the figure in the middle of the canvas
    BeyondTheLabel, // the figure on a part of the canvas that the 720x600 label does not show
};

// One kind of odd movie: what the file holds, and how the frames are drawn.
struct OddKind
{
    const char *name;
    int width;
    int height;
    int frames;
    int delayMsec;
    int loopCount; // written to the NETSCAPE2.0 block, or noLoopExtension
    bool localColourTables;
    bool interlaced;
    bool leadingClearCode;
    bool allowZeroDelay;
    int opaqueFrame; // the frame written without a transparent colour; -1: none
    Placement placement;
};

// clang-format off
const OddKind oddKinds[] = {
    // name                            w     h   n  msec  loop            local  inter  clear  zero   opaque placement
    {"smaller 300x200",               300,  200, 3,  40,  0,               false, false, true,  false, -1, Placement::Centred},
    {"larger 1000x800",              1000,  800, 3,  40,  0,               false, false, true,  false, -1, Placement::Centred},
    {"larger, figure beyond label",  1000,  800, 3,  40,  0,               false, false, true,  false, -1, Placement::BeyondTheLabel},
    {"single frame",                  720,  600, 1,  40,  0,               false, false, true,  false, -1, Placement::Centred},
    {"endless",                       720,  600, 3,  40,  0,               false, false, true,  false, -1, Placement::Centred},
    {"loop count 2",                  720,  600, 3,  40,  2,               false, false, true,  false, -1, Placement::Centred},
    {"no loop extension",             720,  600, 3,  40,  noLoopExtension, false, false, true,  false, -1, Placement::Centred},
    {"no clear code",                 720,  600, 3,  40,  0,               false, false, false, false, -1, Placement::Centred},
    {"local colour tables",           720,  600, 3,  40,  0,               true,  false, true,  false, -1, Placement::Centred},
    {"transparency in some frames",   720,  600, 3,  40,  0,               false, false, true,  false,  1, Placement::Centred},
    {"zero delay",                    720,  600, 3,   0,  0,               false, false, true,  true,  -1, Placement::Centred},
    {"interlaced",                    720,  600, 3,  40,  0,               false, true,  true,  false, -1, Placement::Centred},
    {"all of them at once",          1000,  800, 3,   0,  2,               true,  true,  false, true,   1, Placement::Centred},
};
// clang-format on

// The parts of a frame's figure, in canvas coordinates: a body, a head, and in odd frames of a
// movie whose silhouette moves an arm that comes and goes (so pixels turn transparent again).
QVector<QRect> figureParts(const OddKind &kind, int frame)
{
    const bool silhouetteMoves = kind.opaqueFrame < 0;
    QRect body;
    if (kind.placement == Placement::BeyondTheLabel)
        body = QRect(780, 300, 180, 300);
    else
        body = QRect(kind.width * 3 / 10, kind.height * 2 / 5, kind.width * 2 / 5,
                     kind.height * 2 / 5);
    const QRect head(body.center().x() - body.width() / 4, body.top() - body.height() / 3,
                     body.width() / 2, body.height() / 3);
    QVector<QRect> parts {body, head};
    if (silhouetteMoves && frame % 2 == 1)
        parts << QRect(body.right() + 1, body.top() + body.height() / 4, body.width() / 4,
                       body.height() / 6);
    return parts;
}

// Flat colours only, so every palette the writer builds holds them exactly.
QImage drawFrame(const OddKind &kind, int frame)
{
    static const QRgb bodyColours[] = {qRgb(200, 60, 40), qRgb(40, 150, 90), qRgb(50, 80, 200)};
    static const QRgb markColours[] = {qRgb(250, 230, 40), qRgb(20, 20, 20), qRgb(240, 240, 240)};
    // A frame without a transparent colour must paint all it stores, so where one is written
    // only the mark changes between frames.
    const QRgb bodyColour = kind.opaqueFrame < 0 ? bodyColours[frame % 3] : bodyColours[0];
    QImage image(kind.width, kind.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QVector<QRect> parts = figureParts(kind, frame);
    for (const QRect &part : parts)
        painter.fillRect(part, QColor(bodyColour));
    const QRect body = parts.first();
    // A mark that moves inside the body: it never leaves the silhouette.
    const int side = qMin(body.width(), body.height()) / 4;
    painter.fillRect(
            QRect(body.left() + side / 2 + frame * side, body.top() + side / 2, side, side),
            QColor(markColours[frame % 3]));
    painter.end();
    testsupport::paintNoisePatch(image, body);
    return image;
}

QVector<assetkit::GifFrame> framesOf(const OddKind &kind)
{
    QVector<assetkit::GifFrame> frames;
    for (int k = 0; k < kind.frames; ++k)
        frames.push_back({drawFrame(kind, k), kind.delayMsec, k != kind.opaqueFrame});
    return frames;
}

assetkit::GifOptions optionsOf(const OddKind &kind)
{
    assetkit::GifOptions options;
    options.loopCount
            = kind.loopCount == noLoopExtension ? std::nullopt : std::optional<int>(kind.loopCount);
    options.localColourTables = kind.localColourTables;
    options.interlaced = kind.interlaced;
    options.leadingClearCode = kind.leadingClearCode;
    options.allowZeroDelay = kind.allowZeroDelay;
    return options;
}

// A frame as compared: ARGB32, with every clear pixel the same clear value (decoders keep the
// colour under a transparent index).
// The frame her label shows of a movie: its store's, since a movie on her label holds a clear
// frame in place of its own.
QImage shownFrame(const QMovie *movie)
{
    return FrameStore::find(movie->fileName())->frame(movie->currentFrameNumber());
}

QImage normalised(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                line[x] = 0;
        }
    }
    return out;
}

struct Decoded
{
    QSize size;
    int imageCount = 0;
    int loopCount = 0;
    QVector<int> delays;
    QVector<QImage> frames;
    QString error;
};

Decoded decode(const QString &path)
{
    Decoded decoded;
    QImageReader reader(path, "gif");
    decoded.size = reader.size();
    decoded.imageCount = reader.imageCount();
    decoded.loopCount = reader.loopCount();
    for (;;) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        decoded.frames << normalised(frame);
        decoded.delays << reader.nextImageDelay();
    }
    if (decoded.frames.isEmpty())
        decoded.error = reader.errorString();
    return decoded;
}

// What the file's blocks say, read straight from its bytes.
struct GifLayout
{
    struct Frame
    {
        QRect rect;
        bool localTable = false;
        bool interlaced = false;
        bool transparent = false;
        int delayCentiseconds = -1;
        bool startsWithClearCode = false;
    };
    QSize screen;
    bool globalTable = false;
    std::optional<int> loopCount;
    QVector<Frame> frames;
    QString error; // empty when the whole file was walked up to its trailer
};

GifLayout readLayout(const QByteArray &bytes)
{
    GifLayout layout;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = bytes.size();
    int at = 0;
    auto byte = [&]() { return at < size ? int(data[at++]) : -1; };
    auto word = [&]() {
        const int low = byte();
        return low | (byte() << 8);
    };
    auto skipSubBlocks = [&]() {
        for (int length = byte(); length > 0; length = byte())
            at += length;
    };
    if (!bytes.startsWith("GIF89a") && !bytes.startsWith("GIF87a")) {
        layout.error = "no GIF header";
        return layout;
    }
    at = 6;
    layout.screen.setWidth(word());
    layout.screen.setHeight(word());
    const int screenFlags = byte();
    at += 2;
    layout.globalTable = screenFlags & 0x80;
    if (layout.globalTable)
        at += 3 << ((screenFlags & 7) + 1);
    GifLayout::Frame pending;
    while (at < size) {
        const int introducer = byte();
        if (introducer == 0x3b)
            return layout;
        if (introducer == 0x21) {
            const int label = byte();
            if (label == 0xf9 && byte() == 4) {
                const int flags = byte();
                pending.delayCentiseconds = word();
                byte();
                pending.transparent = flags & 1;
                skipSubBlocks();
            } else if (label == 0xff && byte() == 11
                       && bytes.mid(at, 11) == QByteArray("NETSCAPE2.0")) {
                at += 11;
                if (byte() == 3 && byte() == 1)
                    layout.loopCount = word();
                skipSubBlocks();
            } else {
                skipSubBlocks();
            }
        } else if (introducer == 0x2c) {
            const int left = word(), top = word(), width = word(), height = word();
            const int flags = byte();
            pending.rect = QRect(left, top, width, height);
            pending.localTable = flags & 0x80;
            pending.interlaced = flags & 0x40;
            if (pending.localTable)
                at += 3 << ((flags & 7) + 1);
            const int minCodeSize = byte();
            // The first code, least significant bits first, minCodeSize + 1 bits wide.
            if (at + 2 < size && data[at] > 0) {
                const int first = (data[at + 1] | data[at + 2] << 8) & ((2 << minCodeSize) - 1);
                pending.startsWithClearCode = first == (1 << minCodeSize);
            }
            skipSubBlocks();
            layout.frames << pending;
            pending = GifLayout::Frame();
        } else {
            layout.error
                    = QStringLiteral("unknown block 0x%1 at %2").arg(introducer, 0, 16).arg(at);
            return layout;
        }
    }
    layout.error = "no trailer";
    return layout;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the label draws a frame of this size: its contents rectangle aligned as it aligns.
QRect frameRectIn(const QLabel *label, const QSize &frameSize)
{
    const Qt::LayoutDirection direction = label->layoutDirection();
    return QStyle::alignedRect(direction, QStyle::visualAlignment(direction, label->alignment()),
                               frameSize, label->contentsRect());
}

QRegion figureRegionInLabel(const OddKind &kind, int frame, const QLabel *label)
{
    QRegion region;
    const QPoint offset = frameRectIn(label, QSize(kind.width, kind.height)).topLeft();
    for (const QRect &part : figureParts(kind, frame))
        region += part.translated(offset);
    return region & label->rect();
}

// The ten hot spots, where they sit in the window, and the window's and label's geometry.
QVector<QRect> hotSpotGeometry(pet_init &pet)
{
    QVector<QRect> geometry {QRect(QPoint(), pet.size()), pet.giflabel->geometry()};
    for (QPushButton *spot : {pet.welcome, pet.laugh_button, pet.angry_button, pet.head_button,
                              pet.head2_button, pet.neck_button, pet.earleft_button,
                              pet.earright_button, pet.talk1_button, pet.talk2_button})
        geometry << QRect(spot->mapTo(&pet, QPoint()), spot->size());
    return geometry;
}

// A GIF of one pixel on a logical screen of the given size, which Qt's reader decodes into a
// canvas of that size.
QByteArray onePixelOnScreen(int screenWidth, int screenHeight, int imageLeft = 0)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) {
        gif.append(char(value & 0xff));
        gif.append(char(value >> 8));
    };
    word(screenWidth);
    word(screenHeight);
    gif.append("\x80\x00\x00", 3); // a global table of two colours
    gif.append("\xc8\x50\x28\x00\x00\x00", 6);
    gif.append('\x2c');
    word(imageLeft);
    word(0);
    word(1);
    word(1);
    gif.append('\x00');
    // Codes of 3 bits: clear, colour 0, end of information.
    gif.append("\x02\x02\x44\x01\x00\x3b", 6);
    return gif;
}

// Whether this process holds a file under `folder` open, as /proc shows; nullopt without /proc.
std::optional<bool> holdsFileOpenUnder(const QString &folder)
{
    QDir descriptors(QStringLiteral("/proc/self/fd"));
    if (!descriptors.exists())
        return std::nullopt;
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(descriptors.filePath(entry)).startsWith(prefix))
            return true;
    }
    return false;
}

// Shows one frame of a movie that then stays on it.
void holdFrame(QMovie *movie, int frame)
{
    movie->jumpToFrame(frame);
    movie->setPaused(true);
}

} // namespace

class OddMoviesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writerStoresTheOddLayout_data();
    void writerStoresTheOddLayout();
    void decodesLikeThePlainFile_data();
    void decodesLikeThePlainFile();
    void shownAsTheFileSays_data();
    void shownAsTheFileSays();
    void storedMovieReadsLikeQtsReader_data();
    void storedMovieReadsLikeQtsReader();
    void storedMovieOfUnreadableFileIsInvalid_data();
    void storedMovieOfUnreadableFileIsInvalid();
    void storedMovieReadsNoFileOnceDecoded();
    void storedMovieOfNoGifFileIsInvalid_data();
    void storedMovieOfNoGifFileIsInvalid();
    void storedMovieHoldsNoFileOpen();
    void storedMovieGoesOnFromANewFile_data();
    void storedMovieGoesOnFromANewFile();
    void stoppedMovieGivesBackItsFrame_data();
    void stoppedMovieGivesBackItsFrame();

private:
    void addKindRows();
    std::unique_ptr<testsupport::AssetDir> m_pristine; // copied for every case
    QVector<QRect> m_standardGeometry; // the hot spots over the standard 720x600 movies
};

void OddMoviesTest::initTestCase()
{
    m_pristine = std::make_unique<testsupport::AssetDir>();
    QVERIFY2(m_pristine->isValid(), qPrintable(m_pristine->error()));
    pet_init pet;
    QVERIFY(QTest::qWaitForWindowExposed(&pet));
    m_standardGeometry = hotSpotGeometry(pet);
    QCOMPARE(pet.giflabel->size(), QSize(720, 600));
}

void OddMoviesTest::addKindRows()
{
    QTest::addColumn<int>("kindIndex");
    for (int i = 0; i < int(std::size(oddKinds)); ++i)
        QTest::newRow(oddKinds[i].name) << i;
}

void OddMoviesTest::writerStoresTheOddLayout_data()
{
    addKindRows();
}

// The file really is odd in the way its row says, both to Qt's reader and in its bytes.
void OddMoviesTest::writerStoresTheOddLayout()
{
    QFETCH(int, kindIndex);
    const OddKind &kind = oddKinds[kindIndex];
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.gif");
    QString error;
    QVERIFY2(assetkit::writeGif(path, framesOf(kind), optionsOf(kind), &error), qPrintable(error));

    const Decoded decoded = decode(path);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    QCOMPARE(decoded.size, QSize(kind.width, kind.height));
    QCOMPARE(decoded.imageCount, kind.frames);
    QCOMPARE(decoded.frames.size(), kind.frames);
    // Qt's reader says -1 for ever, 0 for no loop extension, n for n more plays.
    const int readerLoops = kind.loopCount == noLoopExtension ? 0
            : kind.loopCount == 0                             ? -1
                                                              : kind.loopCount;
    QCOMPARE(decoded.loopCount, readerLoops);
    // Qt plays a delay under 20 ms at 100 ms, as browsers do.
    const int shownDelay = kind.delayMsec < 20 ? 100 : kind.delayMsec;
    for (int delay : decoded.delays)
        QCOMPARE(delay, shownDelay);

    const GifLayout layout = readLayout(readAll(path));
    QVERIFY2(layout.error.isEmpty(), qPrintable(layout.error));
    QCOMPARE(layout.screen, QSize(kind.width, kind.height));
    QCOMPARE(layout.globalTable, !kind.localColourTables);
    QCOMPARE(layout.loopCount,
             kind.loopCount == noLoopExtension ? std::nullopt : std::optional<int>(kind.loopCount));
    QCOMPARE(layout.frames.size(), kind.frames);
    for (int k = 0; k < kind.frames; ++k) {
        const GifLayout::Frame &frame = layout.frames[k];
        QVERIFY(QRect(0, 0, kind.width, kind.height).contains(frame.rect));
        QCOMPARE(frame.localTable, kind.localColourTables);
        QCOMPARE(frame.interlaced, kind.interlaced);
        QCOMPARE(frame.startsWithClearCode, kind.leadingClearCode);
        QCOMPARE(frame.transparent, k != kind.opaqueFrame);
        QCOMPARE(frame.delayCentiseconds,
                 kind.allowZeroDelay ? kind.delayMsec / 10 : qMax(2, kind.delayMsec / 10));
    }
}

void OddMoviesTest::decodesLikeThePlainFile_data()
{
    addKindRows();
}

// The odd layout changes how the frames are stored, never what they show: decoded, each frame
// equals the same frame written as a plain GIF, and the picture it was drawn from.
void OddMoviesTest::decodesLikeThePlainFile()
{
    QFETCH(int, kindIndex);
    const OddKind &kind = oddKinds[kindIndex];
    QTemporaryDir dir;
    const QVector<assetkit::GifFrame> frames = framesOf(kind);
    QVector<assetkit::GifFrame> plainFrames = frames;
    for (assetkit::GifFrame &frame : plainFrames)
        frame.transparency = true;
    QString error;
    QVERIFY2(assetkit::writeGif(dir.filePath("odd.gif"), frames, optionsOf(kind), &error),
             qPrintable(error));
    QVERIFY2(assetkit::writeGif(dir.filePath("plain.gif"), plainFrames, &error), qPrintable(error));
    const Decoded odd = decode(dir.filePath("odd.gif"));
    const Decoded plain = decode(dir.filePath("plain.gif"));
    QCOMPARE(odd.frames.size(), kind.frames);
    QCOMPARE(plain.frames.size(), kind.frames);
    for (int k = 0; k < kind.frames; ++k) {
        QVERIFY2(odd.frames[k] == plain.frames[k], qPrintable(QString("frame %1").arg(k)));
        QVERIFY2(odd.frames[k] == normalised(frames[k].image),
                 qPrintable(QString("frame %1").arg(k)));
    }
}

void OddMoviesTest::shownAsTheFileSays_data()
{
    addKindRows();
}

// The odd movie as her greeting and idle movies: each frame reaches the label as the file holds
// it, the movie plays and loops as the file says, the hot spots stay where they are over the
// standard movies, and the region that takes the mouse is never empty.
void OddMoviesTest::shownAsTheFileSays()
{
    QFETCH(int, kindIndex);
    const OddKind &kind = oddKinds[kindIndex];
    testsupport::AssetDir assets(m_pristine->path());
    QVERIFY2(assets.isValid(), qPrintable(assets.error()));
    QString error;
    for (const char *file : {"image/init1.gif", "image/main.gif"})
        QVERIFY2(assetkit::writeGif(assets.filePath(file), framesOf(kind), optionsOf(kind), &error),
                 qPrintable(error));
    const Decoded reference = decode(assets.filePath("image/main.gif"));
    QCOMPARE(reference.frames.size(), kind.frames);

    // How many times a movie comes back to its start while it plays on the label.
    int restarts = 0;
    int lastFrame = 0;
    int framesShown = 0;
    QMetaObject::Connection counting;
    auto countPlays = [&](QMovie *movie, int shownFrame) {
        QObject::disconnect(counting);
        restarts = 0;
        framesShown = 0;
        lastFrame = shownFrame;
        counting = connect(movie, &QMovie::frameChanged, this, [&](int frame) {
            ++framesShown;
            if (frame <= lastFrame)
                ++restarts;
            lastFrame = frame;
        });
    };
    pet_init pet;
    // The greeting starts in the constructor, showing its first frame; it is counted from then on,
    // since it goes on playing while the window waits to be shown (under Wine for longer than a
    // short movie lasts).
    countPlays(pet.gif0, pet.gif0->currentFrameNumber());
    QVERIFY(QTest::qWaitForWindowExposed(&pet));
    pet.timer->stop(); // the greeting stays on until the idle movie is asked for below
    QCOMPARE(hotSpotGeometry(pet), m_standardGeometry);

    // Qt's reader plays a movie without loop extension once, and one with count n n more times.
    const int morePlays = kind.loopCount == noLoopExtension ? 0 : kind.loopCount;

    for (QMovie *movie : {pet.gif0, pet.gif1}) {
        const bool idle = movie == pet.gif1;
        if (idle) {
            countPlays(movie, -1);
            pet.finishgif(); // the greeting gives way to the idle movie
        }
        QCOMPARE(pet.giflabel->movie(), movie);
        QVERIFY2(movie->isValid(), qPrintable(movie->lastErrorString()));
        QCOMPARE(movie->frameCount(), kind.frames);
        QCOMPARE(movie->currentImage().size(), QSize(kind.width, kind.height));
        QCOMPARE(movie->frameRect().size(), QSize(kind.width, kind.height));

        // It plays as the file says: on for ever, or its plays and then it stops.
        if (kind.loopCount == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(restarts >= 2, 5000);
            QCOMPARE(movie->state(), QMovie::Running);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(movie->state(), QMovie::NotRunning, 5000);
            QTest::qWait(3 * qMax(kind.delayMsec, 100));
            QCOMPARE(restarts, morePlays);
            QCOMPARE(framesShown, (morePlays + 1) * kind.frames - (idle ? 0 : 1));
        }
        if (kind.delayMsec == 0 && kind.loopCount == 0) {
            // A zero delay plays at 100 ms a frame, as the file's reader says: never as fast as
            // the decoder goes.
            countPlays(movie, movie->currentFrameNumber());
            QTest::qWait(1000);
            QVERIFY2(framesShown >= 3 && framesShown <= 20,
                     qPrintable(QString("%1 frames in a second").arg(framesShown)));
        }

        for (int k = 0; k < kind.frames; ++k) {
            holdFrame(movie, k);
            QCOMPARE(movie->currentFrameNumber(), k);
            const QImage frame = normalised(shownFrame(movie));
            QVERIFY2(frame == reference.frames[k], qPrintable(QString("frame %1").arg(k)));

            // What the label paints: the frame where it is opaque, aligned as the label aligns.
            QImage painted(pet.giflabel->size(), QImage::Format_ARGB32);
            painted.fill(Qt::transparent);
            pet.giflabel->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
            QCOMPARE(painted.size(), QSize(720, 600));
            const QRect drawn = frameRectIn(pet.giflabel, frame.size());
            for (int y = 0; y < 600; y += 3) {
                for (int x = 0; x < 720; x += 3) {
                    const QPoint inFrame = QPoint(x, y) - drawn.topLeft();
                    if (!frame.rect().contains(inFrame) || qAlpha(frame.pixel(inFrame)) < 255)
                        continue;
                    if (painted.pixel(x, y) != frame.pixel(inFrame))
                        QFAIL(qPrintable(QString("frame %1 at (%2, %3) of the label: %4, not %5")
                                                 .arg(k)
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(painted.pixel(x, y), 8, 16)
                                                 .arg(frame.pixel(inFrame), 8, 16)));
                }
            }

            // The region that takes the mouse: the painted pixels of the frame inside the label,
            // or where they are too few to hit, the whole label.
            const QRegion inLabel = paintedPixels(shownFrame(movie)).translated(drawn.topLeft())
                    & pet.giflabel->rect();
            QCOMPARE(inLabel, figureRegionInLabel(kind, k, pet.giflabel));
            const bool tooLittle = paintsTooLittleToClick(inLabel);
            QCOMPARE(tooLittle, kind.placement == Placement::BeyondTheLabel);
            const QRegion reachable = tooLittle ? QRegion(pet.giflabel->rect()) : inLabel;
            QVERIFY(!paintsTooLittleToClick(reachable));
            QVERIFY(QRegion(pet.giflabel->rect()).contains(reachable.boundingRect()));
            if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
                // Without a window shape the label paints an invisible fill over all of it
                // exactly while the frame paints too little to be hit.
                bool everyPixelTakesTheMouse = true;
                for (int y = 0; y < 600 && everyPixelTakesTheMouse; y += 5) {
                    for (int x = 0; x < 720 && everyPixelTakesTheMouse; x += 5)
                        everyPixelTakesTheMouse = qAlpha(painted.pixel(x, y)) > 0;
                }
                QCOMPARE(everyPixelTakesTheMouse, tooLittle);
            }
        }
        QCOMPARE(hotSpotGeometry(pet), m_standardGeometry);
    }
    QObject::disconnect(counting);
}

void OddMoviesTest::storedMovieReadsLikeQtsReader_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<bool>("framesDropped");
    // Decoding paused after the first frame, as every movie waits for its turn; the movie's own
    // reads then take up the rest.
    QTest::addColumn<bool>("pausedAfterFirst");
    QTest::addColumn<int>("truncatedAtPercent"); // 100: the whole file
    for (int i = 0; i < int(std::size(oddKinds)); ++i) {
        QTest::addRow("%s", oddKinds[i].name) << i << false << false << 100;
        QTest::addRow("%s, read again from the file", oddKinds[i].name)
                << i << true << false << 100;
        QTest::addRow("%s, paused after the first frame", oddKinds[i].name)
                << i << false << true << 100;
    }
    // A file cut off: Qt's reader gives the frames before the cut and what it can of the one cut.
    QTest::addRow("cut off") << 4 << false << false << 60;
    QTest::addRow("cut off, read again") << 4 << true << false << 60;
    QTest::addRow("cut off, paused after the first frame") << 4 << false << true << 60;
}

// A movie read through its frame store gives what Qt's own GIF reader gives on the same file:
// the frame count, loop count and delays, and every composed frame pixel for pixel, in order,
// round the loop and jumped to.
void OddMoviesTest::storedMovieReadsLikeQtsReader()
{
    QFETCH(int, kindIndex);
    QFETCH(bool, framesDropped);
    QFETCH(bool, pausedAfterFirst);
    QFETCH(int, truncatedAtPercent);
    const OddKind &kind = oddKinds[kindIndex];
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.gif");
    QString error;
    QVERIFY2(assetkit::writeGif(path, framesOf(kind), optionsOf(kind), &error), qPrintable(error));
    if (truncatedAtPercent < 100) {
        QByteArray bytes = readAll(path);
        bytes.truncate(bytes.size() * truncatedAtPercent / 100);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    const Decoded reference = decode(path);
    QVERIFY(!reference.frames.isEmpty());

    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(movie->isValid());
    const std::shared_ptr<FrameStore> store = FrameStore::find(path);
    QVERIFY(store);
    if (pausedAfterFirst) {
        QVERIFY(store->decodeNextFrame());
        store->pauseDecoding();
        QVERIFY(!store->isComplete());
    } else {
        while (store->decodeNextFrame()) { }
    }
    if (framesDropped)
        store->dropFramesAfterFirst();
    QCOMPARE(movie->fileName(), path);
    QCOMPARE(movie->frameCount(), reference.imageCount);
    QCOMPARE(movie->loopCount(), reference.loopCount);
    const int count = reference.frames.size();

    // Two plays in order, then every frame jumped to, from the last one backwards.
    QVector<int> order;
    for (int k = 0; k < 2 * count; ++k)
        order << k % count;
    for (int k = count - 1; k >= 0; --k)
        order << k;
    for (int k : order) {
        QVERIFY2(movie->jumpToFrame(k), qPrintable(QString("frame %1").arg(k)));
        QCOMPARE(movie->currentFrameNumber(), k);
        QVERIFY2(normalised(movie->currentImage()) == reference.frames[k],
                 qPrintable(QString("frame %1").arg(k)));
    }
    for (int k = 0; k < count; ++k)
        QCOMPARE(store->delayAfter(k), reference.delays[k]);
}

void OddMoviesTest::storedMovieOfUnreadableFileIsInvalid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not a GIF") << QByteArray("\x89PNG\r\n\x1a\nnothing else", 18) << true;
    QTest::newRow("a GIF header only") << QByteArray("GIF89a\x10\x00", 8) << true;
}

// What Qt's own reader cannot read gives a movie that shows no frame, valid or not as Qt's own
// reader says.
void OddMoviesTest::storedMovieOfUnreadableFileIsInvalid()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.gif");
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QMovie plain(path, "gif");
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QCOMPARE(movie->isValid(), plain.isValid());
    QCOMPARE(movie->frameCount(), plain.frameCount());
    plain.start();
    movie->start();
    QCOMPARE(movie->state(), plain.state());
    QCOMPARE(movie->state(), QMovie::NotRunning);
    QVERIFY(movie->currentPixmap().isNull());
    QCOMPARE(movie->fileName(), path);
}

// Once its store holds every frame, a movie plays on and loops with its file gone.
void OddMoviesTest::storedMovieReadsNoFileOnceDecoded()
{
    const OddKind &kind = oddKinds[4]; // endless
    QTemporaryDir dir;
    const QString path = dir.filePath("idle.gif");
    QString error;
    QVERIFY2(assetkit::writeGif(path, framesOf(kind), optionsOf(kind), &error), qPrintable(error));
    const Decoded reference = decode(path);
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(movie->isValid());
    const std::shared_ptr<FrameStore> store = FrameStore::find(path);
    QVERIFY(store);
    while (store->decodeNextFrame()) { }
    // Written over with bytes that are no GIF (Windows renames no file that is open).
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write("no longer a GIF") > 0);
    file.close();

    int framesShown = 0;
    bool allAsTheFileWas = true;
    connect(movie.get(), &QMovie::frameChanged, this, [&](int frame) {
        ++framesShown;
        allAsTheFileWas
                = allAsTheFileWas && normalised(movie->currentImage()) == reference.frames[frame];
    });
    movie->start();
    QTRY_VERIFY_WITH_TIMEOUT(framesShown >= 3 * kind.frames, 5000);
    QVERIFY(allAsTheFileWas);
    QCOMPARE(movie->state(), QMovie::Running);
}

void OddMoviesTest::storedMovieOfNoGifFileIsInvalid_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("16000x16000, which Qt's reader accepts") << "16000";
    QTest::newRow("just over the limit") << "over";
    QTest::newRow("screen 0 wide, image beyond the limit") << "zero";
    QTest::newRow("a file a byte over the size limit") << "long file";
}

// A movie whose file is no file, whose canvas is larger than any movie of hers, or whose file is
// larger than any she reads, is invalid like a missing one: nothing of it is decoded, and nothing
// waits for a writer.
void OddMoviesTest::storedMovieOfNoGifFileIsInvalid()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.gif");
    if (kind == "fifo") {
#ifdef Q_OS_WIN
        QSKIP("no FIFOs on Windows");
#else
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("odd.gif"));
    } else {
        const int side = int(std::sqrt(double(FrameStore::largestCanvasPixels)));
        QByteArray bytes = kind == "16000" ? onePixelOnScreen(16000, 16000)
                : kind == "over"           ? onePixelOnScreen(side + 1, side)
                : kind == "zero"           ? onePixelOnScreen(0, side, side)
                                           : onePixelOnScreen(10, 10);
        // What follows a GIF's trailer is never read by Qt's reader.
        if (kind == "long file")
            bytes.append(QByteArray(int(FrameStore::largestFileBytes) + 1 - bytes.size(), '\0'));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Qt's own reader would decode it.
        QVERIFY(QImageReader(path, "gif").canRead());
    }
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(!movie->isValid());
    movie->start();
    QCOMPARE(movie->state(), QMovie::NotRunning);
    QVERIFY(movie->currentPixmap().isNull());
    QCOMPARE(movie->fileName(), path);
    const std::shared_ptr<FrameStore> store = FrameStore::find(path);
    QVERIFY(!store || (!store->isReadable() && store->decodedFrameCount() == 0));
}

// The movie keeps no file open, decoding or reading its frames again, so the file can be
// renamed and replaced while it plays, and it plays on.
void OddMoviesTest::storedMovieHoldsNoFileOpen()
{
    const OddKind &kind = oddKinds[4]; // endless
    QTemporaryDir dir;
    const QString path = dir.filePath("idle.gif");
    QString error;
    QVERIFY2(assetkit::writeGif(path, framesOf(kind), optionsOf(kind), &error), qPrintable(error));
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(movie->isValid());
    const std::shared_ptr<FrameStore> store = FrameStore::find(path);
    QVERIFY(store);
    const auto checkNoFileOpen = [&](const char *when) {
        const std::optional<bool> open = holdsFileOpenUnder(dir.path());
        QVERIFY2(!open.value_or(false), when);
    };
    checkNoFileOpen("made");
    QVERIFY(movie->jumpToFrame(1));
    checkNoFileOpen("decoding");
    store->dropFramesAfterFirst();
    QVERIFY(movie->jumpToFrame(2));
    checkNoFileOpen("reading a frame again");
    QVERIFY(QFile::rename(path, dir.filePath("renamed.gif")));
    QVERIFY(QFile::rename(dir.filePath("renamed.gif"), path));
    const Decoded reference = decode(path);
    for (int k = 0; k < 2 * kind.frames; ++k) {
        movie->jumpToNextFrame() || movie->jumpToFrame(0);
        QVERIFY(normalised(movie->currentImage()) == reference.frames[movie->currentFrameNumber()]);
    }
    checkNoFileOpen("played round the loop");
}

void OddMoviesTest::storedMovieGoesOnFromANewFile_data()
{
    QTest::addColumn<bool>("framesDropped");
    QTest::newRow("frames read again from the file") << true;
    QTest::newRow("decoding paused after the first frame") << false;
}

// A movie that must read its file again and finds it written anew goes on from the new file:
// from then on every frame it shows is the new file's, repainted whole at first, never the old
// file's changes over the new file's frames.
void OddMoviesTest::storedMovieGoesOnFromANewFile()
{
    QFETCH(bool, framesDropped);
    const OddKind &oldKind = oddKinds[4]; // endless
    const OddKind &newKind = oddKinds[9]; // transparency in some frames: other colours
    QTemporaryDir dir;
    const QString path = dir.filePath("reaction.gif");
    QString error;
    QVERIFY2(assetkit::writeGif(path, framesOf(oldKind), optionsOf(oldKind), &error),
             qPrintable(error));
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(movie->isValid());
    const std::shared_ptr<FrameStore> store = FrameStore::find(path);
    QVERIFY(store);
    if (framesDropped) {
        while (store->decodeNextFrame()) { }
        store->dropFramesAfterFirst();
    } else {
        QVERIFY(store->decodeNextFrame());
        store->pauseDecoding();
    }
    QVERIFY(movie->jumpToFrame(0));

    // Written anew with another movie, a moment later than the first.
    const QString written = dir.filePath("new.gif");
    QVERIFY2(assetkit::writeGif(written, framesOf(newKind), optionsOf(newKind), &error),
             qPrintable(error));
    QFile newFile(written);
    QVERIFY(newFile.open(QIODevice::ReadWrite));
    QVERIFY(newFile.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                QFileDevice::FileModificationTime));
    newFile.close();
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(written, path));
    const Decoded reference = decode(path);

    const int frameCount = qMin(oldKind.frames, newKind.frames);
    for (int k = 0; k < 2 * frameCount; ++k) {
        const int before = movie->currentFrameNumber();
        movie->jumpToNextFrame() || movie->jumpToFrame(0);
        const int shown = movie->currentFrameNumber();
        QVERIFY2(normalised(movie->currentImage()) == reference.frames[shown],
                 qPrintable(QString("frame %1, step %2").arg(shown).arg(k)));
        const QRegion changed = store->changedBetween(before, shown);
        if (k == 0)
            QCOMPARE(changed, QRegion(QRect(QPoint(), reference.size)));
    }
}

void OddMoviesTest::stoppedMovieGivesBackItsFrame_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<bool>("givenBack");
    QTest::newRow("endless") << 4 << true;
    QTest::newRow("single frame") << 3 << true;
    // Started again it plays once more, so it keeps the count of its plays and its frame.
    QTest::newRow("loop count 2") << 5 << false;
}

// A stopped movie gives back the whole frame it holds, and started again plays from its first
// frame on as the file says, as a stopped movie does.
void OddMoviesTest::stoppedMovieGivesBackItsFrame()
{
    QFETCH(int, kindIndex);
    QFETCH(bool, givenBack);
    const OddKind &kind = oddKinds[kindIndex];
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.gif");
    QString error;
    QVERIFY2(assetkit::writeGif(path, framesOf(kind), optionsOf(kind), &error), qPrintable(error));
    const Decoded reference = decode(path);
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(movie->jumpToFrame(reference.frames.size() > 1 ? 1 : 0));
    movie->start();
    movie->stop();
    const QSize frameSize = movie->currentPixmap().size();

    releaseStoppedFrame(movie.get());
    QCOMPARE(movie->state(), QMovie::NotRunning);
    QCOMPARE(movie->currentPixmap().size(), givenBack ? QSize(1, 1) : frameSize);
    movie->start();
    QCOMPARE(movie->state(), QMovie::Running);
    for (int k = 0; k < reference.frames.size(); ++k) {
        if (k > 0)
            QVERIFY(movie->jumpToNextFrame());
        QCOMPARE(movie->currentFrameNumber(), k);
        QVERIFY2(normalised(movie->currentImage()) == reference.frames[k],
                 qPrintable(QString("frame %1").arg(k)));
    }
}

QTEST_MAIN(OddMoviesTest)
#include "tst_odd_movies.moc"
