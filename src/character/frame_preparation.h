#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <memory>

class FrameStore;
class QWidget;

// Decodes the movies' frames from the event loop, one frame a turn, so that start-up does not wait
// for them: first every movie's first frame (a reaction then appears at once; the movie's decoding
// then pauses, holding no whole frames until its turn), then the movies that must never decode
// while they play, whole, then the others while they fit in a budget. A movie beyond the budget
// keeps its first frame and reads the rest from its file as it plays. Once done, the memory the
// decoding went through is given back to the system.
class FramePreparation : public QObject
{
    Q_OBJECT

public:
    explicit FramePreparation(QObject *parent = nullptr);

    enum class Keep { Whole, WhileItFits };
    void add(std::shared_ptr<FrameStore> store, Keep keep);
    // The turns begin once the widget has painted for the first time (or after half a second
    // without), so the first frame on screen does not wait for them.
    void beginAfterFirstPaintOf(QWidget *widget);
    // Every frame it was to decode is decoded (or given up): it takes no more turns.
    bool isDone() const { return begun && pending.isEmpty(); }

    // What the movies kept whole besides those that must be may take together: enough for a
    // greeting like the demo pack's.
    static constexpr qint64 budgetBytes = 2 * 1024 * 1024;

private:
    struct Task
    {
        std::shared_ptr<FrameStore> store;
        Keep keep;
        bool firstFrameOnly; // the early pass over every movie
    };
    bool step();
    void finish(const Task &task);
    QVector<Task> pending;
    void begin();
    QTimer turn;
    bool begun = false;
    QObject *paintWatch = nullptr; // sees the widget's first paint
    qint64 budgetUsed = 0;
};
