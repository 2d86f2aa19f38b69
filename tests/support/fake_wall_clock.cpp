/*
 * Keeps one simulated time behind a mutex. Construction installs the object as the wall clock; a
 * worker then reads m_now through localTimeNow() and, at the racing pace, moves it on through
 * sleepOneSecond(), while the test steers it with holds and a jump. One condition variable serves
 * both directions: a sleeper tells the test that it is held, and the test tells sleepers to go on.
 */
#include "fake_wall_clock.h"

#include "test_platform.h"

#include <chrono>
#include <thread>

namespace testsupport {

FakeWallClock::FakeWallClock(const QDateTime &start, Pace pace)
    : m_pace(pace)
    , m_now(start)
{
    m_previous = installWallClock(this);
}

FakeWallClock::~FakeWallClock()
{
    releaseSleeps();
    installWallClock(m_previous);
}

std::tm FakeWallClock::localTimeNow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_samples;
    m_samplerId = testplatform::currentThreadId();
    const QDate date = m_now.date();
    const QTime time = m_now.time();
    std::tm broken {};
    // A tm counts years from 1900 and months from 0, so January 2026 becomes 126 and 0. Fields not
    // set here, such as the weekday, stay zero.
    broken.tm_year = date.year() - 1900;
    broken.tm_mon = date.month() - 1;
    broken.tm_mday = date.day();
    broken.tm_hour = time.hour();
    broken.tm_min = time.minute();
    broken.tm_sec = time.second();
    return broken;
}

void FakeWallClock::sleepOneSecond()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_holding) {
        ++m_sleepsHeld;
        m_changed.notify_all();
        // The wait gives up the mutex, so the test can read the clock or release the hold
        // meanwhile.
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return !m_holding; });
        --m_sleepsHeld;
    }
    if (m_pace == Pace::Still) {
        // Unlocked first, so that other threads need not wait out the pause.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return;
    }
    m_now = m_now.addSecs(1);
    // Compared after the step and for equality: from 10:00:00 with a jump at 10:00:05, the fifth
    // sleep lands on it. Clearing m_jumpFrom makes the jump happen once.
    if (m_jumpFrom.isValid() && m_now == m_jumpFrom) {
        m_now = m_jumpTo;
        m_jumpFrom = QDateTime();
    }
}

void FakeWallClock::setJump(const QDateTime &from, const QDateTime &to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jumpFrom = from;
    m_jumpTo = to;
}

void FakeWallClock::holdSleeps()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = true;
}

void FakeWallClock::releaseSleeps()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = false;
    m_changed.notify_all();
}

bool FakeWallClock::waitUntilSleeping()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_sleepsHeld > 0; });
}

QDateTime FakeWallClock::now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

int FakeWallClock::samples() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples;
}

long FakeWallClock::samplerId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samplerId;
}

QDateTime wallTime(const char *text)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss");
    time.setTimeSpec(Qt::UTC);
    return time;
}

} // namespace testsupport
