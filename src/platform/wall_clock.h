#pragma once

#include <ctime>

// The local wall clock and the one-second sleep of the alarm worker. Tests put a clock of their
// own in place, so midnight, the next day and a clock set forward take milliseconds.
class WallClock
{
public:
    virtual ~WallClock() = default;
    // The broken-down local time of this moment. Callable from any thread.
    virtual std::tm localTimeNow() = 0;
    // Pauses the calling thread for one second.
    virtual void sleepOneSecond() = 0;
};

// The clock in place: the one a test installed, else the real one.
WallClock &wallClock();

// Puts clock in place from now on; nullptr restores the real clock. Returns the clock that was
// installed before (nullptr for the real one).
WallClock *installWallClock(WallClock *clock);
