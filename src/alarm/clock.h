#pragma once

// Holds the alarm worker Brisel_clock; the unit is called clock after the alarm it rings.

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
    // 1 from the ring until the purge. Only the worker writes it; atomic so that another thread
    // may read it once the worker has ended.
    std::atomic<int> wavflag {0};

protected:
    void run() override;

private:
    // Reads the clock, sleeps one second and tells whether the reading showed the alarm time.
    bool pollOnce();
    void runPolls();
    // Released by shut, so a worker that has rung sleeps until it is shut instead of spinning.
    QSemaphore m_shutSignal;
    // Set as run returns. QThread::wait already orders the thread's last writes before its own
    // return, but inside Qt, where ThreadSanitizer cannot see; reading this after wait() makes
    // that order visible to it.
    std::atomic<bool> m_runReturned {false};
};
