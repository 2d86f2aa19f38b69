#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <memory>

class FrameStore;
class KeepBudget;
class QWidget;

// Decodes the movies' frames from the event loop, one frame a turn, so that start-up does not wait
// for them: first the first frame of each movie added (its decoding then pauses, holding no whole
// frames until its turn), then the movies that must never decode while they play, whole, then the
// others while they fit in a budget. Movies that are only kept within the budget decode as they
// play, and a movie that leaves the label half-decoded is finished in the turns. A movie beyond
// the budget keeps its first frame and reads the rest from its file as it plays. Once done, the
// memory the decoding went through is given back to the system. Each turn decodes one frame, and
// a frame's canvas is bounded (FrameStore::largestCanvasPixels), so no turn holds the event loop
// long.
class FramePreparation : public QObject
{
    Q_OBJECT

public:
    // What the movies kept whole besides those that must be may take together: enough for a
    // greeting like the demo pack's.
    static constexpr qint64 demoBudgetBytes = 2 * 1024 * 1024;

    explicit FramePreparation(QObject *parent = nullptr, qint64 budgetBytes = demoBudgetBytes);
    ~FramePreparation() override;

    enum class Keep { Whole, WhileItFits };
    void add(std::shared_ptr<FrameStore> store, Keep keep);
    // A movie decoded only as it plays, whose frames are kept within the budget.
    void keepWithinBudget(const std::shared_ptr<FrameStore> &store);
    // The rest of a movie's frames, decoded in the turns: for a movie that has played in part,
    // so that it neither holds its decoder meanwhile nor decodes again when next shown.
    void finishInTurns(std::shared_ptr<FrameStore> store);
    // The turns begin once the widget has painted for the first time (or after half a second
    // without), so the first frame on screen does not wait for them.
    void beginAfterFirstPaintOf(QWidget *widget);
    // One turn: one frame of the movie whose turn it is (or, in the early pass, one movie's first
    // frame); false once nothing is left to decode. The event loop takes the turns once they have
    // begun; a test may take them itself.
    bool takeTurn();
    // Every frame it was to decode is decoded (or given up): it takes no more turns.
    bool isDone() const { return begun && pending.isEmpty(); }
    // The budget the movies kept while they fit share, however they are decoded: in their turns,
    // or as they play before their turn.
    const KeepBudget &budget() const { return *sharedBudget; }

private:
    struct Task
    {
        std::shared_ptr<FrameStore> store;
        Keep keep;
        bool firstFrameOnly; // the early pass over every movie
    };
    QVector<Task> pending;
    void begin();
    QTimer turn;
    bool begun = false;
    QObject *paintWatch = nullptr; // sees the widget's first paint
    std::shared_ptr<KeepBudget> sharedBudget;
};
