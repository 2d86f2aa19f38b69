/*
 * Serves local time and sleeping through one replaceable pointer, read afresh at each wallClock
 * call, so a swap reaches later calls but not references already held.
 */
#include "platform/wall_clock.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class RealWallClock : public WallClock
{
public:
    // QDateTime converts with the reentrant calls of each platform, so any thread may ask.
    std::tm localTimeNow() override
    {
        // Read once, so the date and time fields cannot straddle midnight.
        const QDateTime now = QDateTime::currentDateTime();
        std::tm broken {};
        broken.tm_year = now.date().year() - 1900;
        broken.tm_mon = now.date().month() - 1;
        broken.tm_mday = now.date().day();
        // Qt numbers Monday 1 to Sunday 7, tm Sunday 0: 7 % 7 gives 0.
        broken.tm_wday = now.date().dayOfWeek() % 7;
        broken.tm_yday = now.date().dayOfYear() - 1;
        broken.tm_hour = now.time().hour();
        broken.tm_min = now.time().minute();
        broken.tm_sec = now.time().second();
        broken.tm_isdst = now.isDaylightTime() ? 1 : 0;
        return broken;
    }

    void sleepOneSecond() override { std::this_thread::sleep_for(std::chrono::seconds(1)); }
};

RealWallClock realClock;
std::atomic<WallClock *> installedClock {nullptr};

} // namespace

WallClock &wallClock()
{
    WallClock *clock = installedClock.load();
    return clock ? *clock : realClock;
}

WallClock *installWallClock(WallClock *clock)
{
    // Nothing here deletes a clock; an installed one must outlive its use.
    return installedClock.exchange(clock);
}
