// What the window's shape costs per frame on X11: the idle movie stepped through twice while it
// is on the label, once with every frame new (its shape computed) and once with every frame seen
// before (its shape from the cache), each against the same movie stepped without a window.
//   TAVELIN_BENCH_PACK=FOLDER bench_window_shape     (the test asset tree without it)
#include "asset_dir.h"
#include "bench_report.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMovie>
#include <QTest>

#include <memory>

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<testsupport::AssetDir> testTree;
    const QString pack = qEnvironmentVariable("TAVELIN_BENCH_PACK");
    if (pack.isEmpty())
        testTree = std::make_unique<testsupport::AssetDir>();
    else if (!QDir::setCurrent(pack))
        return 1;
    pet_init pet;
    if (!QTest::qWaitForWindowExposed(&pet))
        return 1;
    pet.finishgif(); // the idle movie on the label
    pet.gif1->setPaused(true);
    QTest::qWait(100);

    QMovie bare(pet.gif1->fileName());
    bare.setCacheMode(QMovie::CacheAll);
    bare.jumpToFrame(0);
    const double bareNew = stepThrough(&bare);
    const double bareSeen = stepThrough(&bare);
    const double shownNew = stepThrough(pet.gif1);
    const double shownSeen = stepThrough(pet.gif1);
    reportFigure("window_shape_new_frame", shownNew - bareNew, "ms");
    reportFigure("window_shape_seen_frame", shownSeen - bareSeen, "ms");
    return 0;
}
