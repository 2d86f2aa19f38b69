#include "window/TavelinMain.h"

#include "character/frame_preparation.h"
#include "character/frame_store.h"
#include "character/movie_table.h"
#include "character/stored_gif_format.h"
#include "media/clip_categories.h"
#include "platform/asset_paths.h"
#include "support/event_hook.h"
#include "support/log_categories.h"
#include "window/painted_shape.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <array>
#include <utility>

void pet_init::createAnimationTimer()
{
    timer = new QTimer(this);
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
        connect(movie, &QMovie::frameChanged, this,
                [this, movie](int frame) { showFrame(movie, frame); });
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
    // Filters see events in the reverse order of their installation, and the painting by
    // copying keeps the paint event from those after it: it goes first.
    paintFramesByCopying();
    stepPaintTimer = new QTimer(this);
    stepPaintTimer->setSingleShot(true);
    stepPaintTimer->setInterval(0);
    connect(stepPaintTimer, &QTimer::timeout, this, &pet_init::paintPendingStep);
    framePreparation->beginAfterFirstPaintOf(giflabel);
}

namespace {

// Copies a frame drawn at `drawnAt` over `region`, both in the painter's coordinates, replacing
// what was there.
void copyFrame(QPainter &painter, const QPixmap &frame, const QPoint &drawnAt,
               const QRegion &region)
{
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // A rectangle at a time: clipped to one rectangle the painter copies line by line, where
    // clipped to the whole region it would go pixel run by pixel run.
    for (const QRect &rect : region) {
        painter.setClipRect(rect);
        painter.drawPixmap(drawnAt, frame);
    }
}

} // namespace

void pet_init::paintFramesByCopying()
{
    // The window clears what it repaints to clear pixels, and nothing but her frame is painted
    // where the label is, so copying the frame there gives what the label's blending it over
    // would, for a fraction of the work. Where the label paints a reachable fill under a frame
    // that paints almost nothing, the label paints as usual.
    giflabel->installEventFilter(new EventHook(giflabel, [this](QEvent *event) {
        if (event->type() != QEvent::Paint)
            return false;
        if (std::exchange(shapeWaitsForPaint, false))
            updateWindowShape(windowshape::Sending::WithThePaint);
        repaintToCome = RepaintStep();
        if (labelNeedsReachableFill || !giflabel->movie())
            return false;
        const QPixmap frame = giflabel->movie()->currentPixmap();
        if (frame.isNull())
            return false;
        QPainter painter(giflabel);
        copyFrame(painter, frame, frameRectInLabel(giflabel, frame.size()).topLeft(),
                  static_cast<QPaintEvent *>(event)->region());
        return true;
    }));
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
    repaintOnlyWhatChanges(movie, leaving != movie);
    // A movie that cannot be read changes no frame, so the shape is told of the change here.
    QMetaObject::invokeMethod(
            this, [this] { updateWindowShape(); }, Qt::QueuedConnection);
}

void pet_init::repaintOnlyWhatChanges(QMovie *movie, bool newOnLabel)
{
    // The label repaints the whole frame at every frame of a movie; the frame store knows which
    // part changed, so that part alone is painted (showFrame). A movie set again on the label it
    // was on (the idle tick does so every 2 s) still shows its frame.
    QObject::disconnect(movie, SIGNAL(updated(QRect)), giflabel, nullptr);
    if (!newOnLabel)
        return;
    giflabel->update();
    labelShowsFrame = movie->currentFrameNumber();
}

void pet_init::showFrame(QMovie *movie, int frame)
{
    if (giflabel->movie() != movie)
        return;
    const QPoint drawnAt = frameRectInLabel(giflabel, movie->frameRect().size()).topLeft();
    const QRegion changed = changedPartOfStep(movie, frame, drawnAt);
    if (!changed.isEmpty() && canPaintStepAtOnce()) {
        // Painted once the movie has set off for its next frame, which it does as this returns:
        // a wait for the window system while painting then delays no frame.
        stepToPaint += changed;
        if (!stepPaintTimer->isActive())
            stepPaintTimer->start();
        return;
    }
    leaveStepToRepaint(movie, frame, changed, drawnAt);
}

void pet_init::leaveStepToRepaint(QMovie *movie, int frame, const QRegion &changed,
                                  const QPoint &drawnAt)
{
    if (!changed.isEmpty())
        giflabel->update(changed);
    if (!shapeFollowsFrames)
        return;
    // Where the shape is what shows, a frame the label is to repaint takes its shape as it is
    // painted: the shape then reaches the X server with the pixels, in one write.
    if (repaintComesFor(movie, frame) && shapeIsWhatShows())
        shapeWaitsForPaint = true;
    else
        updateWindowShapeFor(drawnAt);
}

QRegion pet_init::changedPartOfStep(QMovie *movie, int frame, const QPoint &drawnAt)
{
    const std::shared_ptr<FrameStore> store = frameStores.value(movie);
    const QRegion changed = store ? store->changedBetween(labelShowsFrame, frame)
                                  : QRegion(QRect(QPoint(), movie->frameRect().size()));
    const int shownBefore = std::exchange(labelShowsFrame, frame);
    if (changed.isEmpty())
        return QRegion();
    // Steps asked for before the label could paint add up: the repaint to come covers every
    // pixel that differs between the frame it was asked to repaint first and this one.
    const bool addsToRepaint = repaintToCome.movie == movie && repaintToCome.to == shownBefore;
    repaintToCome = {movie, addsToRepaint ? repaintToCome.from : shownBefore, frame};
    return changed.translated(drawnAt);
}

bool pet_init::canPaintStepAtOnce() const
{
    // A step changes only pixels of the label, and the frame is copied over each of them, so the
    // copy can go straight into the window's backing store: Qt's repaint would walk the window's
    // widgets and send the label a paint event, all for the same copy. Where the window is not
    // on screen, or the label paints a fill under its frame, the step is left to that repaint.
    const QWindow *window = windowHandle();
    const QBackingStore *store = backingStore();
    return !labelNeedsReachableFill && giflabel->isVisible() && window && window->isExposed()
            && store && !store->size().isEmpty();
}

void pet_init::paintPendingStep()
{
    const QRegion changed = std::exchange(stepToPaint, QRegion());
    QMovie *movie = giflabel->movie();
    if (changed.isEmpty() || !movie)
        return;
    // What is painted is the frame the label's movie shows now, right for any part of the label
    // whatever happened meanwhile.
    const QPoint drawnAt = frameRectInLabel(giflabel, movie->frameRect().size()).topLeft();
    if (!canPaintStepAtOnce() || !paintStepAtOnce(movie, changed, drawnAt))
        leaveStepToRepaint(movie, movie->currentFrameNumber(), changed, drawnAt);
}

bool pet_init::paintStepAtOnce(QMovie *movie, const QRegion &changed, const QPoint &drawnAt)
{
    const QPixmap frame = movie->currentPixmap();
    if (frame.isNull())
        return false;
    QWindow *window = windowHandle();
    QBackingStore *store = backingStore();
    const QPoint labelAt = giflabel->mapTo(this, QPoint());
    const QRegion inWindow = (changed & giflabel->visibleRegion()).translated(labelAt);
    store->beginPaint(inWindow);
    if (QPaintDevice *device = store->paintDevice()) {
        QPainter painter(device);
        copyFrame(painter, frame, labelAt + drawnAt, inWindow);
    }
    store->endPaint();
    // Where the shape is what shows, it reaches the X server in the same write as the pixels.
    if (shapeFollowsFrames)
        updateWindowShapeFor(drawnAt, windowshape::Sending::WithThePaint);
    store->flush(inWindow, window);
    repaintToCome = RepaintStep();
    return true;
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
