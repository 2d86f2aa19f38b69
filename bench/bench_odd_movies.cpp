// What odd but valid GIFs cost per frame, beside a plain 720x600 movie like the test tree's: the
// decoding (QMovie stepped over every frame with jumpToNextFrame, median over repeats) and the
// window's shape of the frame (its painted pixels inside the 720x600 label, with the fallback
// for a frame that paints too little). A zero-delay movie is also played for a second, to count
// the frames it shows.
//   bench_odd_movies
#include "bench_report.h"
#include "gif_writer.h"
#include "noise_patch.h"
#include "window/painted_shape.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <string>

namespace {

constexpr int framesPerMovie = 12;
constexpr int repeats = 15;

struct Kind
{
    const char *name;
    QSize size;
    int delayMsec;
    std::optional<int> loopCount;
    bool localColourTables;
    bool interlaced;
    bool leadingClearCode;
    bool allowZeroDelay;
    bool oneOpaqueFrame; // frame 1 written without a transparent colour
    int frames;
};

// clang-format off
const Kind kinds[] = {
    // name                  size          msec loop          local  inter  clear  zero   opaque frames
    {"plain_720x600",        {720, 600},   40,  0,            false, false, true,  false, false, framesPerMovie},
    {"smaller_300x200",      {300, 200},   40,  0,            false, false, true,  false, false, framesPerMovie},
    {"larger_1000x800",      {1000, 800},  40,  0,            false, false, true,  false, false, framesPerMovie},
    {"single_frame",         {720, 600},   40,  0,            false, false, true,  false, false, 1},
    {"loop_count_2",         {720, 600},   40,  2,            false, false, true,  false, false, framesPerMovie},
    {"no_loop_extension",    {720, 600},   40,  std::nullopt, false, false, true,  false, false, framesPerMovie},
    {"no_clear_code",        {720, 600},   40,  0,            false, false, false, false, false, framesPerMovie},
    {"local_colour_tables",  {720, 600},   40,  0,            true,  false, true,  false, false, framesPerMovie},
    {"some_frames_opaque",   {720, 600},   40,  0,            false, false, true,  false, true,  framesPerMovie},
    {"zero_delay",           {720, 600},   0,   0,            false, false, true,  true,  false, framesPerMovie},
    {"interlaced",           {720, 600},   40,  0,            false, true,  true,  false, false, framesPerMovie},
};
// clang-format on

// A figure with a moving mark and a patch of noise; where no frame is opaque an arm comes and goes
// too, so frames clear pixels as well as paint them.
QImage drawFrame(const Kind &kind, int frame)
{
    static const QRgb colours[] = {qRgb(200, 60, 40), qRgb(40, 150, 90), qRgb(50, 80, 200)};
    QImage image(kind.size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int w = kind.size.width(), h = kind.size.height();
    const QRect body(w * 3 / 10, h * 2 / 5, w * 2 / 5, h * 2 / 5);
    const QColor bodyColour(kind.oneOpaqueFrame ? colours[0] : colours[frame % 3]);
    QPainter painter(&image);
    painter.fillRect(body, bodyColour);
    painter.fillRect(QRect(body.center().x() - body.width() / 4, body.top() - body.height() / 3,
                           body.width() / 2, body.height() / 3),
                     bodyColour);
    if (!kind.oneOpaqueFrame && frame % 2 == 1)
        painter.fillRect(QRect(body.right() + 1, body.top() + body.height() / 4, body.width() / 4,
                               body.height() / 6),
                         bodyColour);
    const int side = qMin(body.width(), body.height()) / 4;
    painter.fillRect(
            QRect(body.left() + side / 2 + (frame % 3) * side, body.top() + side / 2, side, side),
            QColor(qRgb(250, 230, 40)));
    painter.end();
    testsupport::paintNoisePatch(image, body);
    return image;
}

bool writeKind(const Kind &kind, const QString &path)
{
    QVector<assetkit::GifFrame> frames;
    for (int k = 0; k < kind.frames; ++k)
        frames.push_back({drawFrame(kind, k), kind.delayMsec, !(kind.oneOpaqueFrame && k == 1)});
    assetkit::GifOptions options;
    options.loopCount = kind.loopCount;
    options.localColourTables = kind.localColourTables;
    options.interlaced = kind.interlaced;
    options.leadingClearCode = kind.leadingClearCode;
    options.allowZeroDelay = kind.allowZeroDelay;
    QString error;
    if (!assetkit::writeGif(path, frames, options, &error)) {
        std::fprintf(stderr, "%s: %s\n", kind.name, qPrintable(error));
        return false;
    }
    return true;
}

// Milliseconds per frame to decode every frame once, from a movie just opened.
double decodePerFrame(const QString &path)
{
    QMovie movie(path);
    const int frames = qMax(1, movie.frameCount());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i)
        movie.jumpToNextFrame();
    return clock.nsecsElapsed() / 1e6 / frames;
}

// The shape of a frame as the window takes it: painted pixels, placed as the label draws the
// frame and clipped to it, or the whole label where they are too few.
QRegion reachableRegion(const QLabel &label, const QImage &frame)
{
    const QRect drawn = QStyle::alignedRect(
            label.layoutDirection(),
            QStyle::visualAlignment(label.layoutDirection(), label.alignment()), frame.size(),
            label.contentsRect());
    const QRegion painted = paintedPixels(frame).translated(drawn.topLeft()) & label.rect();
    return paintsTooLittleToClick(painted) ? QRegion(label.rect()) : painted;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QLabel label;
    label.setFixedSize(720, 600);
    for (const Kind &kind : kinds) {
        const QString path = dir.filePath(QString::fromLatin1(kind.name) + ".gif");
        if (!writeKind(kind, path))
            return 1;

        std::vector<double> decode;
        for (int r = 0; r < repeats; ++r)
            decode.push_back(decodePerFrame(path));

        QVector<QImage> images;
        QMovie movie(path);
        for (int i = 0; i < movie.frameCount(); ++i) {
            movie.jumpToNextFrame();
            images << movie.currentImage();
        }
        std::vector<double> shape;
        qint64 area = 0;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer clock;
            clock.start();
            for (const QImage &image : images)
                area += reachableRegion(label, image).rectCount();
            shape.push_back(clock.nsecsElapsed() / 1e6 / qMax(1, images.size()));
        }
        if (area == 0)
            return 1;
        reportFigure(("odd_decode_" + std::string(kind.name)).c_str(), median(decode), "ms/frame");
        reportFigure(("odd_shape_" + std::string(kind.name)).c_str(), median(shape), "ms/frame");
    }

    // How fast a zero-delay movie plays: the frames shown in a second on a running QMovie.
    QMovie zero(dir.filePath("zero_delay.gif"));
    int shown = 0;
    QObject::connect(&zero, &QMovie::frameChanged, [&shown] { ++shown; });
    zero.start();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    zero.stop();
    reportFigure("odd_zero_delay_frames_shown", shown * 1000.0 / clock.elapsed(), "frames/s");
    return 0;
}
