#pragma once

#include <QSemaphore>
#include <QThread>

#include <atomic>

// The alarm worker: on a thread of its own it polls the local wall clock once a second and, when
// the clock shows my_hour:my_minute, rings "music/wendro.wav" once. It rings at most once and is
// never re-armed; shut() ends it, stopping the sound if it rang.
class Brisel_clock : public QThread
{
    Q_OBJECT

public:
    Brisel_clock(int hour, int minute, QObject *parent = nullptr);
    // A worker still running when it is destroyed is shut and waited for first: Qt aborts the
    // process on a thread object destroyed while its thread runs.
    ~Brisel_clock() override;

    // Asks the worker to end and returns at once; it ends at the end of the poll in progress.
    // Calling it again, or after the thread ended, changes nothing.
    void shut();

    int my_hour; // hour to ring at, compared with the local hour 0..23
    int my_minute; // minute to ring at, compared with the local minute 0..59
    std::atomic<int> flag1 {1}; // 1 while run's outer loop goes on; shut sets it to 0
    std::atomic<int> flag2 {1}; // 1 while the time poll goes on; shut sets it to 0
    int wavflag = 0; // 1 from the ring until the purge; touched by the worker thread alone

protected:
    void run() override;

private:
    // Reads the clock, sleeps one second and tells whether the reading showed the alarm time.
    bool pollOnce();
    // Released by shut, so a worker that has rung sleeps until it is shut instead of spinning.
    QSemaphore m_shutSignal;
};
