#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <memory>

class FrameStore;

// Decodes the movies' frames from the event loop, one frame a turn, so that start-up does not wait
// for them: first every movie's first frame (a reaction then appears at once), then the movies
// that must never decode while they play, whole, then the others while they fit in a budget. A
// movie beyond the budget keeps its first frame and reads the rest from its file as it plays.
class FramePreparation : public QObject
{
    Q_OBJECT

public:
    explicit FramePreparation(QObject *parent = nullptr);

    enum class Keep { Whole, WhileItFits };
    void add(std::shared_ptr<FrameStore> store, Keep keep);
    // Everything added is decoded before this returns.
    void finishNow();
    bool isFinished() const { return pending.isEmpty(); }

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
    QTimer turn;
    qint64 budgetUsed = 0;
};
