// What the window's shape costs per frame on X11. First the idle movie stepped through twice
// while it is on the label, once with every frame new (its shape computed) and once with every
// frame seen before (its shape from the cache), each against the same movie stepped without a
// window. Then, for the idle movie and for a dithered movie (bench/dithered_frames.h), what each
// kind of shape costs per frame: the exact painted pixels (what shows without a compositor) and
// the coarse grid (where the mouse lands under one): rectangles, milliseconds to compute, and
// milliseconds to apply to the window (the exact shape also as prepared once, as the window
// applies a frame's shape it has seen before).
//   TAVELIN_BENCH_PACK=FOLDER bench_window_shape     (the test asset tree without it)
#include "bench_pack.h"
#include "bench_report.h"
#include "dithered_frames.h"
#include "platform/window_shape.h"
#include "window/TavelinMain.h"
#include "window/painted_shape.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMovie>
#include <QTest>

#include <functional>

namespace {

// Milliseconds per frame for one pass over every frame of a movie.
double stepThrough(QMovie *movie)
{
    const int frames = qMax(1, movie->frameCount());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i)
        movie->jumpToNextFrame();
    return clock.nsecsElapsed() / 1e6 / frames;
}

QVector<QImage> framesOf(const QString &file)
{
    QVector<QImage> frames;
    QImageReader reader(file);
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return frames;
}

// Milliseconds per call, the median of a few passes over all frames.
double perFrame(int frames, const std::function<void(int)> &work)
{
    std::vector<double> passes;
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < frames; ++i)
            work(i);
        passes.push_back(clock.nsecsElapsed() / 1e6 / qMax(1, frames));
    }
    return median(passes);
}

void shapeCosts(QWidget *window, const char *name, const QVector<QImage> &frames)
{
    const int count = frames.size();
    const QRect within(0, 0, 720, 600);
    QVector<QRegion> exact(count), coarse(count);
    const double exactMs = perFrame(count, [&](int i) { exact[i] = paintedPixels(frames[i]); });
    const double coarseMs
            = perFrame(count, [&](int i) { coarse[i] = paintedCells(frames[i], within); });
    double exactRects = 0, coarseRects = 0;
    for (int i = 0; i < count; ++i) {
        exactRects += exact[i].rectCount();
        coarseRects += coarse[i].rectCount();
    }
    // Applied in turn, each frame's shape differs from the one before, as while the movie plays.
    const double exactApply = perFrame(count, [&](int i) { windowshape::apply(window, exact[i]); });
    const double coarseApply
            = perFrame(count, [&](int i) { windowshape::apply(window, coarse[i]); });
    // As the window applies an exact shape it has seen before: converted once, then sent.
    QVector<windowshape::PreparedShape> prepared;
    for (const QRegion &shape : exact)
        prepared.push_back(windowshape::PreparedShape(window, shape));
    const double preparedApply
            = perFrame(count, [&](int i) { windowshape::apply(window, prepared[i]); });
    const QByteArray prefix = QByteArray("window_shape_") + name;
    reportFigure(prefix + "_exact_rects", exactRects / qMax(1, count), "rects");
    reportFigure(prefix + "_exact_compute", exactMs, "ms");
    reportFigure(prefix + "_exact_apply", exactApply, "ms");
    reportFigure(prefix + "_exact_apply_prepared", preparedApply, "ms");
    reportFigure(prefix + "_coarse_rects", coarseRects / qMax(1, count), "rects");
    reportFigure(prefix + "_coarse_compute", coarseMs, "ms");
    reportFigure(prefix + "_coarse_apply", coarseApply, "ms");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchPack pack;
    if (!pack.enter())
        return 1;
    pet_init pet;
    if (!QTest::qWaitForWindowExposed(&pet))
        return 1;
    pet.finishgif(); // the idle movie on the label
    pet.gif1->setPaused(true);
    QTest::qWait(100);
    std::printf("# %s\n",
                windowshape::needsExactShape() ? "no compositor: the shape is exact"
                                               : "compositor: the shape is coarse");

    QMovie bare(pet.gif1->fileName());
    bare.setCacheMode(QMovie::CacheAll);
    bare.jumpToFrame(0);
    const double bareNew = stepThrough(&bare);
    const double bareSeen = stepThrough(&bare);
    const double shownNew = stepThrough(pet.gif1);
    const double shownSeen = stepThrough(pet.gif1);
    reportFigure("window_shape_new_frame", shownNew - bareNew, "ms");
    reportFigure("window_shape_seen_frame", shownSeen - bareSeen, "ms");

    shapeCosts(&pet, "idle", framesOf(pet.gif1->fileName()));
    QVector<QImage> dithered;
    for (int i = 0; i < 12; ++i)
        dithered.push_back(
                ditheredFrame(0, i, 12).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    shapeCosts(&pet, "dithered", dithered);
    return 0;
}
