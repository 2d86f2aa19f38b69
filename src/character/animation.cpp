#include "window/TavelinMain.h"

#include "character/frame_preparation.h"
#include "character/frame_store.h"
#include "character/movie_table.h"
#include "character/stored_gif_format.h"
#include "media/clip_categories.h"
#include "platform/asset_paths.h"
#include "support/event_hook.h"
#include "support/log_categories.h"
#include "window/stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <array>
#include <utility>

void pet_init::createAnimationTimer()
{
    timer = new QTimer(this);
    // Its ticks are seen: each ends a movie. Qt's default coarse timer may tick up to 5 % early or
    // late (210 ms of 4200, two frames of a movie at 10 fps); a precise one keeps to the
    // millisecond, and it ticks only every few seconds.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &pet_init::finishgif);
}

void pet_init::createMovies()
{
    framePreparation = new FramePreparation(this);
    for (const MovieRow &row : movieTable) {
        QMovie *movie = newStoredGifMovie(assetFilePath(QString::fromLatin1(row.file)), this);
        // Asking a movie whether it is valid reads its file. Where the log is read, every movie
        // is asked now; otherwise each file is first read as its movie first plays.
        if (tavelinMovie().isDebugEnabled() && !movie->isValid())
            qCDebug(tavelinMovie).noquote() << "cannot read the movie" << movie->fileName() << "-"
                                            << movie->lastErrorString();
        // The movie's reader takes this store when it first reads.
        if (std::shared_ptr<FrameStore> store = FrameStore::forFile(movie->fileName())) {
            frameStores.insert(movie, store);
            // Start-up decodes what she shows first: the greeting as it plays, and the idle
            // movie in the preparation's turns, kept first. Every other movie is decoded as it
            // first plays: most may not be shown for hours. All of them share one budget.
            if (row.keepsFrames)
                framePreparation->add(store, FramePreparation::Keep::First);
            else
                framePreparation->keepWithinBudget(store);
        }
        connect(movie, &QMovie::frameChanged, stage,
                [this, movie](int frame) { stage->showFrame(movie, frame); });
        // A movie stopped as another takes the label gives back the frame QMovie holds, once the
        // other is on the label.
        connect(movie, &QMovie::stateChanged, this, [this, movie](QMovie::MovieState state) {
            if (state != QMovie::NotRunning)
                return;
            QTimer::singleShot(0, this, [this, movie] {
                if (giflabel->movie() != movie)
                    releaseStoppedFrame(movie);
            });
        });
        this->*(row.movie) = movie;
    }
    framePreparation->beginAfterFirstPaintOf(giflabel);
}

namespace {

// Steps a paused movie on by the time it spent unseen, as if it had kept running. After one whole
// loop the loop's length is known and the rest of the time is taken modulo it, so a movie that was
// away for hours costs at most two loops of decoding. Each step takes the frame's delay as the file
// gives it, from the frame store where there is one: QMovie's nextFrameDelay is that delay less the
// time its last read took, so on a slow machine it would step too far.
void catchUp(QMovie *movie, qint64 awayMsec, const FrameStore *store)
{
    const int frameCount = movie->frameCount();
    const int maxSteps = frameCount > 0 ? 2 * frameCount + 2 : 1000;
    qint64 loopMsec = 0;
    // A movie whose frames are read again from its file decodes each frame it steps over: the
    // catching up stops once it has held the event loop for one frame's delay.
    QElapsedTimer spent;
    spent.start();
    for (int step = 1; step <= maxSteps; ++step) {
        const int storedDelay = store ? store->delayAfter(movie->currentFrameNumber()) : 0;
        const int delay = storedDelay > 0 ? storedDelay : movie->nextFrameDelay();
        if (delay <= 0 || awayMsec < delay || spent.elapsed() >= delay)
            return;
        awayMsec -= delay;
        loopMsec += delay;
        const int before = movie->currentFrameNumber();
        if (!movie->jumpToNextFrame() && movie->currentFrameNumber() == before)
            return;
        if (step == frameCount)
            awayMsec %= loopMsec;
    }
}

} // namespace

void pet_init::showMovie(QMovie *movie)
{
    if (!movieClock.isValid())
        movieClock.start();
    QMovie *leaving = giflabel->movie();
    if (leaving && leaving != movie && leaving->state() == QMovie::Running) {
        leaving->setPaused(true);
        unseenSinceMsec.insert(leaving, movieClock.elapsed());
    }
    // A movie that leaves before its first loop is through has the rest of its frames decoded
    // in the preparation's turns, so it holds no decoder while unseen.
    if (leaving && leaving != movie)
        framePreparation->finishInTurns(frameStores.value(leaving));
    const auto away = unseenSinceMsec.find(movie);
    if (away != unseenSinceMsec.end()) {
        // Stopped meanwhile means it starts from its first frame like any stopped movie.
        if (movie->state() == QMovie::Paused)
            catchUp(movie, movieClock.elapsed() - away.value(), frameStores.value(movie).get());
        unseenSinceMsec.erase(away);
    }
    giflabel->setMovie(movie);
    stage->movieShown(movie, leaving != movie);
}

void pet_init::startGreeting()
{
    showMovie(gif0);
    AnimeFlag = 0;
    gif0->start();
    timer->start(2000);
}

void pet_init::countGreetingFromFirstExposure()
{
    // The window may reach the screen well after the greeting started: under Wine the players
    // load the Windows media DLLs in between, over a second. The greeting's 2000 ms count again
    // from the moment she is first on screen, while nothing has moved the animation on.
    QWindow *window = windowHandle();
    if (!window)
        return;
    window->installEventFilter(
            new EventHook(window, [this, window, seen = false](QEvent *event) mutable {
                if (seen || event->type() != QEvent::Expose || !window->isExposed())
                    return false;
                seen = true;
                if (AnimeFlag == 0 && endflag == 0 && giflabel->movie() == gif0)
                    timer->start(2000);
                return false;
            }));
}

void pet_init::showNextMovie(QMovie *stopped, QMovie *shown, int nextState, int restartMsec)
{
    stopped->stop();
    showMovie(shown);
    shown->start();
    AnimeFlag = nextState;
    if (restartMsec > 0)
        timer->start(restartMsec);
}

namespace {

// One step of the tick for each state that moves on: the state's own movie stops, the movie of
// `shown` is shown and started, the state becomes `next`, and the timer restarts at
// `restartMsec` or, at 0, is left running. The greeting gives way to the idle movie with the
// state still 0. States 1 and 12 to 14 do not move on.
struct TickStep
{
    int state;
    int shown; // the state whose movie is shown
    int next;
    int restartMsec;
};

constexpr int leftRunning = 0;
constexpr std::array<TickStep, 9> tickSteps {{
        {0, 1, 0, leftRunning},
        {2, 0, 0, 2000},
        {3, 10, 10, 2100},
        {4, 10, 10, 2000},
        {5, 1, 1, leftRunning},
        {6, 1, 1, leftRunning},
        {9, 0, 0, 2000},
        {10, 1, 1, leftRunning},
        {11, 1, 1, leftRunning},
}};

constexpr bool tickStepsAreConsistent()
{
    for (const TickStep &step : tickSteps) {
        if (!isAnimationState(step.state) || !isAnimationState(step.shown)
            || !isAnimationState(step.next))
            return false;
    }
    for (const ClipCategoryRow &category : clipCategories) {
        if (category.kind == ClipKind::Track && category.poseState >= 0
            && !isAnimationState(category.poseState))
            return false;
    }
    return true;
}
static_assert(tickStepsAreConsistent(), "a tick step or track pose names a state without a movie");

} // namespace

void pet_init::finishgif()
{
    for (const TickStep &step : tickSteps) {
        if (step.state == AnimeFlag) {
            showNextMovie(movieOfState(*this, step.state), movieOfState(*this, step.shown),
                          step.next, step.restartMsec);
            break;
        }
    }
    if (endflag == 1) {
        QThread::sleep(1);
        QCoreApplication::quit();
    }
}

void pet_init::bye_bee()
{
    player->setMedia(QMediaContent(assetUrl(QStringLiteral("music/byebee.mp3"))));
    player->play();
    showMovie(gif0);
    gif0->start();
    timer->start(2000);
    endflag = 1;
}
