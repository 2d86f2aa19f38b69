// What showing one frame of the idle movie costs the program, in CPU milliseconds of this process
// per frame: the movie's step to its next frame, the repaint of what changed and the flush to the
// X server, the window's shape among it. Against the floor's way in the same process: a frameless,
// translucent window whose label shows the same file as a cached QMovie. The movies are stepped
// by hand, every frame painted and flushed before the next, so the figure holds no waiting.
// Run on the X server of a test desktop (QT_QPA_PLATFORM=xcb), with or without a compositor.
//   TAVELIN_BENCH_PACK=FOLDER bench_frame_paint     (the test asset tree without it)
#include "bench_pack.h"
#include "bench_report.h"
#include "character/frame_preparation.h"
#include "character/frame_store.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>

namespace {

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// CPU milliseconds per frame over a few loops of the movie, each frame shown before the next:
// the median of several passes.
double perFrame(QMovie *movie)
{
    const int frames = qMax(1, movie->frameCount());
    const int loops = qMax(1, 240 / frames);
    std::vector<double> passes;
    for (int pass = 0; pass < 5; ++pass) {
        const double start = processCpuMs();
        for (int i = 0; i < frames * loops; ++i) {
            movie->jumpToNextFrame();
            // The paint the step asked for: the pet's by a timer of no delay, the floor's by a
            // posted repaint.
            QCoreApplication::processEvents();
        }
        passes.push_back((processCpuMs() - start) / (frames * loops));
    }
    return median(passes);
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
    pet.timer->stop();
    pet.finishgif(); // the idle movie on the label
    pet.gif1->setPaused(true);
    // Measured once every movie is decoded: the decoding's turns of the event loop would
    // count in the frames' cost.
    const std::shared_ptr<FrameStore> store = FrameStore::find(pet.gif1->fileName());
    const auto *preparation = pet.findChild<FramePreparation *>();
    for (int waited = 0; !(store && store->isComplete() && (!preparation || preparation->isDone()));
         waited += 50) {
        if (waited > 20000)
            return 1;
        QTest::qWait(50);
    }
    const double petMs = perFrame(pet.gif1);
    pet.hide();

    QWidget floor;
    floor.setWindowFlags(Qt::FramelessWindowHint);
    floor.setAttribute(Qt::WA_TranslucentBackground);
    auto *label = new QLabel(&floor);
    label->setFixedSize(720, 600);
    QMovie movie(pet.gif1->fileName());
    movie.setCacheMode(QMovie::CacheAll);
    label->setMovie(&movie);
    auto *layout = new QVBoxLayout(&floor);
    layout->addWidget(label);
    floor.show();
    if (!QTest::qWaitForWindowExposed(&floor))
        return 1;
    movie.start();
    movie.setPaused(true);
    for (int i = 0; i < movie.frameCount(); ++i) // every frame cached, as the floor runs all day
        movie.jumpToNextFrame();
    const double floorMs = perFrame(&movie);

    reportFigure("frame_paint_idle", petMs, "ms", floorMs);
    return 0;
}
