#include "character/frame_preparation.h"

#include "character/frame_store.h"
#include "character/keep_budget.h"
#include "platform/free_memory.h"
#include "support/event_hook.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

FramePreparation::FramePreparation(QObject *parent)
    : FramePreparation(parent, budgetBytesForAllMovies, othersBudgetBytes)
{
}

FramePreparation::FramePreparation(QObject *parent, qint64 budgetBytes, qint64 othersBytes)
    : QObject(parent)
    , sharedBudget(std::make_shared<KeepBudget>(budgetBytes, othersBytes))
{
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, [this] {
        if (takeTurn())
            return;
        turn.stop();
        // The whole frames decoding went through are freed, scattered between those kept.
        returnFreedMemory();
    });
    // A movie's reading put aside frees its file's bytes and whole frames in the heap's middle,
    // and the frame its stopped QMovie held goes a moment later: both are given back once the
    // label has settled, unless turns are under way, which give back what they free at the end.
    afterReadingPutAside.setSingleShot(true);
    afterReadingPutAside.setInterval(settleMsec);
    connect(&afterReadingPutAside, &QTimer::timeout, this, [this] {
        if (!turn.isActive())
            returnFreedMemory();
    });
}

FramePreparation::~FramePreparation() = default;

void FramePreparation::add(std::shared_ptr<FrameStore> store, Keep keep)
{
    if (!store || !store->isReadable())
        return;
    // A movie shown before its turn comes is decoded as it plays, within the budget as well.
    store->setKeepBudget(sharedBudget,
                         keep == Keep::First ? KeepBudget::Claim::First
                                             : KeepBudget::Claim::WhileItFits);
    // First frames come before every other turn, and the movies kept first before the others.
    const auto firstWhole = std::find_if(pending.begin(), pending.end(),
                                         [](const Task &task) { return !task.firstFrameOnly; });
    pending.insert(firstWhole, {store, keep, true});
    if (keep == Keep::First) {
        keptFirst.append(store.get());
        const auto firstBudgeted
                = std::find_if(pending.begin(), pending.end(), [](const Task &task) {
                      return !task.firstFrameOnly && task.keep == Keep::WhileItFits;
                  });
        pending.insert(firstBudgeted, {store, keep, false});
    } else {
        pending.append({store, keep, false});
    }
    if (begun)
        turn.start();
}

void FramePreparation::keepWithinBudget(const std::shared_ptr<FrameStore> &store)
{
    if (store)
        store->setKeepBudget(sharedBudget);
}

void FramePreparation::finishInTurns(std::shared_ptr<FrameStore> store)
{
    if (store && !keptFirst.contains(store.get())) {
        store->putReadingAside();
        afterReadingPutAside.start();
    }
    if (!store || store->isComplete() || !store->isReadable())
        return;
    const bool pendingAlready = std::any_of(pending.begin(), pending.end(), [&](const Task &task) {
        return task.store == store && !task.firstFrameOnly;
    });
    if (pendingAlready)
        return;
    pending.append({std::move(store), Keep::WhileItFits, false});
    if (begun)
        turn.start();
}

void FramePreparation::beginAfterFirstPaintOf(QWidget *widget)
{
    paintWatch = new EventHook(this, [this](QEvent *event) {
        if (!begun && event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &FramePreparation::begin);
        return false;
    });
    widget->installEventFilter(paintWatch);
    QTimer::singleShot(500, this, &FramePreparation::begin);
}

void FramePreparation::begin()
{
    if (begun)
        return;
    begun = true;
    delete paintWatch;
    paintWatch = nullptr;
    if (!pending.isEmpty())
        turn.start();
}

bool FramePreparation::takeTurn()
{
    if (pending.isEmpty())
        return false;
    Task &task = pending.first();
    if (task.firstFrameOnly) {
        // The rest of the movie waits for its turn holding no whole frames.
        if (task.store->decodedFrameCount() == 0 && task.store->decodeNextFrame())
            task.store->pauseDecoding();
        pending.removeFirst();
    } else {
        if (task.store->decodeNextFrame())
            return true;
        pending.removeFirst();
    }
    return !pending.isEmpty();
}
