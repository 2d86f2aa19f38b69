#include "alarm/clock.h"

#include "platform/play_sound.h"
#include "platform/wall_clock.h"

#include <QByteArray>
#include <QList>

#include <ctime>

namespace {

const char alarmSound[] = "music/wendro.wav";

} // namespace

Brisel_clock::Brisel_clock(int hour, int minute, QObject *parent)
    : QThread(parent)
    , my_hour(hour)
    , my_minute(minute)
{
}

Brisel_clock::~Brisel_clock()
{
    shut();
    wait();
    m_runReturned.load(std::memory_order_acquire);
}

void Brisel_clock::shut()
{
    flag2 = 0;
    flag1 = 0;
    m_shutSignal.release();
}

bool Brisel_clock::pollOnce()
{
    WallClock &clock = wallClock();
    const std::tm sample = clock.localTimeNow();
    clock.sleepOneSecond();
    // The sample taken before the sleep decides, not the time after it.
    char text[16] = {};
    std::strftime(text, sizeof text, "%H %M", &sample);
    const QList<QByteArray> fields = QByteArray(text).split(' ');
    const int hour = fields.value(0).toInt(nullptr, 10);
    const int minute = fields.value(1).toInt(nullptr, 10);
    return hour == my_hour && minute == my_minute;
}

void Brisel_clock::run()
{
    runPolls();
    m_runReturned.store(true, std::memory_order_release);
}

void Brisel_clock::runPolls()
{
    int flag = 1; // ring pending: 1 until the worker rings, never again after
    for (;;) {
        while (flag != 0 && flag2 != 0) {
            if (pollOnce() && wavflag == 0) {
                sound::PlaySound(alarmSound, sound::SND_ASYNC);
                wavflag = 1;
                flag = 0;
            }
        }
        // One reading decides both the purge and the end, so a shut landing in between cannot
        // end the worker with its sound still playing.
        const int running = flag1;
        if (wavflag == 1 && running == 0) {
            sound::PlaySound(nullptr, sound::SND_PURGE);
            wavflag = 0;
        }
        if (running == 0)
            return;
        // Rung, or between shut's two writes: nothing to poll until shut releases the semaphore.
        m_shutSignal.acquire();
    }
}
