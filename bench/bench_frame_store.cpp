// What the frame stores of a pack's movies take: for each movie the time to decode it into its
// store, the bytes its kept frames take against the 1.7 MB a decoded 720x600 frame takes, and
// what composing a frame and handing it to a pixmap costs as the movie plays. Reads the pack in
// TAVELIN_BENCH_PACK (bench/run passes the demo pack), or the folder given. Then the worst frame
// the store decodes, each pixel changed and 255 colours, on a 720x600 canvas and on the largest
// canvas it reads (FrameStore::largestCanvasPixels): what one turn of decoding can take.
//   bench_frame_store [PACK]
#include "bench_report.h"
#include "character/frame_store.h"
#include "character/movie_table.h"
#include "character/stored_gif_format.h"
#include "gif_writer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMovie>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>

#include <string>

namespace {

// The milliseconds the store takes for one frame of a movie of noise, every pixel changing from
// frame to frame (the median of its frames after the first).
double worstFrameMsec(int width, int height)
{
    QTemporaryDir dir;
    QRandomGenerator generator(20261219);
    QVector<assetkit::GifFrame> frames;
    for (int k = 0; k < 5; ++k) {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = qRgb(int(generator.bounded(15)) * 17, int(generator.bounded(17)) * 15,
                               k * 40);
        }
        frames.push_back({image, 80, false});
    }
    const QString path = dir.filePath("noise.gif");
    if (!assetkit::writeGif(path, frames))
        return -1;
    const std::shared_ptr<FrameStore> store = FrameStore::forFile(path);
    std::vector<double> perFrame;
    for (int k = 0; k < frames.size(); ++k) {
        QElapsedTimer clock;
        clock.start();
        if (!store->decodeNextFrame())
            return -1;
        if (k > 0)
            perFrame.push_back(clock.nsecsElapsed() / 1e6);
    }
    return median(perFrame);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString pack = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : qEnvironmentVariable("TAVELIN_BENCH_PACK");
    if (pack.isEmpty() || !QDir(pack).exists()) {
        std::fprintf(stderr, "bench_frame_store: no pack (TAVELIN_BENCH_PACK or an argument)\n");
        return 2;
    }
    double totalMsec = 0, totalMiB = 0, decodedMiB = 0;
    for (const MovieRow &row : movieTable) {
        const QString path = QDir(pack).filePath(QString::fromLatin1(row.file));
        const std::shared_ptr<FrameStore> store = FrameStore::forFile(path);
        QElapsedTimer clock;
        clock.start();
        int frames = 0;
        while (store->decodeNextFrame())
            ++frames;
        const double msec = clock.nsecsElapsed() / 1e6;
        const double mib = store->storedBytes() / 1048576.0;
        const QImage first = store->frame(0);
        const double wholeMiB = frames * double(first.sizeInBytes()) / 1048576.0;
        const std::string name = QFileInfo(path).baseName().toStdString();
        reportFigure(("frame_store_decode_" + name).c_str(), msec, "ms");
        reportFigure(("frame_store_size_" + name).c_str(), mib, "MiB", wholeMiB);
        totalMsec += msec;
        totalMiB += mib;
        decodedMiB += wholeMiB;
    }
    reportFigure("frame_store_decode_all", totalMsec, "ms");
    reportFigure("frame_store_size_all", totalMiB, "MiB", decodedMiB);

    // The idle movie played through its store as the label gets it: the composed frame, then
    // the pixmap QMovie makes of it.
    QMovie &idle = *newStoredGifMovie(QDir(pack).filePath("image/main.gif"), &app);
    const int count = idle.frameCount();
    std::vector<double> perFrame;
    for (int repeat = 0; repeat < 5; ++repeat) {
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < count; ++k)
            idle.jumpToNextFrame() || idle.jumpToFrame(0);
        perFrame.push_back(clock.nsecsElapsed() / 1e3 / qMax(count, 1));
    }
    reportFigure("frame_store_idle_frame", median(perFrame), "us");

    const int side = int(std::sqrt(double(FrameStore::largestCanvasPixels)));
    reportFigure("frame_store_worst_frame_720x600", worstFrameMsec(720, 600), "ms");
    reportFigure("frame_store_worst_frame_limit", worstFrameMsec(side, side), "ms");
    return 0;
}
