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
// frames until its turn), then the movies kept first, then the others. Every movie's kept frames
// count against one budget; the movies kept first keep theirs while the others give theirs up.
// Movies that are only kept within the budget decode as they play, and a movie that leaves the
// label half-decoded is finished in the turns. A movie beyond its share keeps its first frame and
// reads the rest from its file as it plays. Once done, the memory the decoding went through is
// given back to the system. Each turn decodes one frame, and a frame's canvas is bounded
// (FrameStore::largestCanvasPixels), so no turn holds the event loop long.
class FramePreparation : public QObject
{
    Q_OBJECT

public:
    // What every movie's kept frames may take together: enough for an idle movie of a dozen
    // whole-canvas frames that change everywhere (bench/run's heavy pack, 20 MiB).
    static constexpr qint64 budgetBytesForAllMovies = 24 * 1024 * 1024;
    // What the movies other than those kept first may keep of it besides their first frames:
    // nothing. Each is shown a few seconds at a time, now and then, and decodes its frames as it
    // plays, once a step (2 ms a frame for the demo pack's); keeping them would hold their
    // frames all day (40 MiB for the demo pack's movies, the greeting's 1.7 MiB among them).
    static constexpr qint64 othersBudgetBytes = 0;

    explicit FramePreparation(QObject *parent = nullptr);
    // Another budget; the others' share is at most the whole budget, and all of it where not
    // given.
    FramePreparation(QObject *parent, qint64 budgetBytes, qint64 othersBytes = -1);
    ~FramePreparation() override;

    // First: decoded before the others, and the last to give up its frames (the idle movie).
    enum class Keep { First, WhileItFits };
    void add(std::shared_ptr<FrameStore> store, Keep keep);
    // A movie decoded only as it plays, whose frames are kept within the budget.
    void keepWithinBudget(const std::shared_ptr<FrameStore> &store);
    // The rest of a movie's frames, decoded in the turns: for a movie that has played in part,
    // so that it neither holds its decoder meanwhile nor decodes again when next shown. A movie
    // whose frames are read again from its file gives back its reading until it is next shown,
    // unless it is kept first: that one comes back after every reaction, and would read its file
    // from the start each time. The memory the reading held goes back to the system once the
    // label has shown another movie for settleMsec.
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
    // How long after a movie leaves the label what its reading freed is given back: past the
    // moment its stopped QMovie lets go of its frame, and past a burst of quick reactions.
    static constexpr int settleMsec = 500;
    // The budget every movie added shares, however it is decoded: in its turns, or as it plays
    // before its turn.
    const KeepBudget &budget() const { return *sharedBudget; }

private:
    struct Task
    {
        std::shared_ptr<FrameStore> store;
        Keep keep;
        bool firstFrameOnly; // the early pass over every movie
    };
    QVector<Task> pending;
    QVector<const FrameStore *> keptFirst;
    void begin();
    QTimer turn;
    QTimer afterReadingPutAside; // gives back what the reading held, once the label settles
    bool begun = false;
    QObject *paintWatch = nullptr; // sees the widget's first paint
    std::shared_ptr<KeepBudget> sharedBudget;
};
