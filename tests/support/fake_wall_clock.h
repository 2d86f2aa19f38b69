#pragma once

#include "platform/wall_clock.h"

#include <QDateTime>

#include <condition_variable>
#include <mutex>

namespace testsupport {

// A wall clock of the test's own, in place for its lifetime. It shows a time the test chose and
// runs at one of two paces:
// - Racing: each sleep moves it one second on, at once, so a day of polls takes seconds;
// - Still: the time never moves, and each sleep pauses the caller a few milliseconds, so a worker
//   set for another minute counts on and never rings, and a cancelled one ends at once.
// It can be set forward once (a jump), and its sleeps can be held until the test lets them go; a
// held sleep gives way after 20 s, so a test that blocks on a held worker fails instead of
// hanging. Every member may be called from any thread.
class FakeWallClock : public WallClock
{
public:
    enum class Pace { Racing, Still };

    explicit FakeWallClock(const QDateTime &start, Pace pace = Pace::Racing);
    // Lets any held sleep go and puts the clock of before back in place.
    ~FakeWallClock() override;
    FakeWallClock(const FakeWallClock &) = delete;
    FakeWallClock &operator=(const FakeWallClock &) = delete;

    std::tm localTimeNow() override;
    void sleepOneSecond() override;

    // When the clock would next show from, it shows to instead.
    void setJump(const QDateTime &from, const QDateTime &to);
    void holdSleeps();
    void releaseSleeps();
    // Waits until a sleep is being held; false if none is within 10 s.
    bool waitUntilSleeping();

    QDateTime now() const;
    // How many times the clock has been read.
    int samples() const;
    // The system's id of the thread that read it last (testplatform::currentThreadId).
    long samplerId() const;

private:
    const Pace m_pace;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QDateTime m_now;
    QDateTime m_jumpFrom, m_jumpTo;
    int m_samples = 0;
    long m_samplerId = 0;
    bool m_holding = false;
    int m_sleepsHeld = 0;
    WallClock *m_previous = nullptr;
};

// A time for the fake clock, "yyyy-MM-dd hh:mm:ss", in UTC: no daylight-saving gaps.
QDateTime wallTime(const char *text);

} // namespace testsupport
