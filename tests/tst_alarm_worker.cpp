// The alarm worker on a clock of the test's own: when it rings, that it rings once, how every
// cancel plays out, and that a shut landing at any moment never leaves a sound playing.
#include "alarm/clock.h"
#include "fake_wall_clock.h"
#include "sound_call_recorder.h"
#include "test_platform.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <memory>
#include <mutex>
#include <random>

namespace {

using testsupport::FakeWallClock;
using testsupport::wallTime;

// Records the sound calls and, for each, what the clock showed and when it came.
class TimedRecorder : public sound::SoundCallRecorder
{
public:
    explicit TimedRecorder(const FakeWallClock &clock)
        : m_clock(clock)
    {
        m_elapsed.start();
    }

    bool playSound(const char *soundPath, unsigned flags) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shownAt.push_back(m_clock.now());
            m_msecAt.push_back(m_elapsed.nsecsElapsed() / 1000000.0);
        }
        return SoundCallRecorder::playSound(soundPath, flags);
    }

    QDateTime shownAtCall(int index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shownAt.at(std::size_t(index));
    }

    double msecAtCall(int index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_msecAt.at(std::size_t(index));
    }

    double msecNow() const { return m_elapsed.nsecsElapsed() / 1000000.0; }

private:
    const FakeWallClock &m_clock;
    mutable std::mutex m_mutex;
    std::vector<QDateTime> m_shownAt;
    std::vector<double> m_msecAt;
    QElapsedTimer m_elapsed;
};

// A full day of polls takes a while under ThreadSanitizer.
constexpr int dayTimeoutMsec = 60000;

} // namespace

// Under ThreadSanitizer: a QThread's end is signalled through Qt's own futex-based mutex, which the
// sanitizer cannot see, so it takes the destruction of the thread's wait condition after wait()
// for a race with the wake-up that ended the wait. QtTest's own watchdog thread ends the same way
// when the run is over (seen on a loaded two-core machine).
extern "C" const char *__tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n"
           "race:QTest::qRun\n";
}

class AlarmWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void constructionSetsTheFlags();
    void ringsOnceAtTheAlarmTime_data();
    void ringsOnceAtTheAlarmTime();
    void neverRingsATimeTheClockNeverShows_data();
    void neverRingsATimeTheClockNeverShows();
    void shutDuringAPoll_data();
    void shutDuringAPoll();
    void shutAtAnyMomentNeverLeavesTheSoundPlaying();
    void destroyedWhileRunningIsShutFirst();
    void realClockReadsTheLocalTime();
};

void AlarmWorkerTest::constructionSetsTheFlags()
{
    Brisel_clock worker(7, 45);
    QCOMPARE(worker.my_hour, 7);
    QCOMPARE(worker.my_minute, 45);
    QCOMPARE(worker.flag1.load(), 1);
    QCOMPARE(worker.flag2.load(), 1);
    QCOMPARE(worker.wavflag.load(), 0);
    QVERIFY(!worker.isRunning());
}

void AlarmWorkerTest::ringsOnceAtTheAlarmTime_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QDateTime>("jumpFrom"); // invalid: the clock runs straight on
    QTest::addColumn<QDateTime>("jumpTo");
    QTest::addColumn<QDateTime>("matchingSample");
    QTest::addColumn<int>("samplesUntilRing");

    const QDateTime straight;
    QTest::newRow("the current minute rings after one sleep")
            << wallTime("2024-03-10 10:30:20") << 10 << 30 << straight << straight
            << wallTime("2024-03-10 10:30:20") << 1;
    // Formatting the time after the sleep would ring one poll early, at 10:30:59's poll.
    QTest::newRow("the sample before the sleep decides")
            << wallTime("2024-03-10 10:30:58") << 10 << 31 << straight << straight
            << wallTime("2024-03-10 10:31:00") << 3;
    QTest::newRow("a minute just passed rings the next day")
            << wallTime("2024-03-10 10:31:05") << 10 << 30 << straight << straight
            << wallTime("2024-03-11 10:30:00") << 86336;
    QTest::newRow("hour 0 is the hour after midnight, not noon")
            << wallTime("2024-03-10 11:59:58") << 0 << 0 << straight << straight
            << wallTime("2024-03-11 00:00:00") << 43203;
    QTest::newRow("the last minute of the day")
            << wallTime("2024-03-10 23:58:59") << 23 << 59 << straight << straight
            << wallTime("2024-03-10 23:59:00") << 2;
    QTest::newRow("a minute the clock jumps over waits for the next day")
            << wallTime("2024-03-10 10:29:58") << 10 << 30 << wallTime("2024-03-10 10:30:00")
            << wallTime("2024-03-10 10:31:30") << wallTime("2024-03-11 10:30:00") << 86313;
}

void AlarmWorkerTest::ringsOnceAtTheAlarmTime()
{
    QFETCH(QDateTime, start);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QDateTime, jumpFrom);
    QFETCH(QDateTime, jumpTo);
    QFETCH(QDateTime, matchingSample);
    QFETCH(int, samplesUntilRing);

    FakeWallClock clock(start);
    if (jumpFrom.isValid())
        clock.setJump(jumpFrom, jumpTo);
    TimedRecorder recorder(clock);
    Brisel_clock worker(hour, minute);
    worker.start();

    QTRY_VERIFY_WITH_TIMEOUT(!recorder.calls().empty(), dayTimeoutMsec);
    QCOMPARE(recorder.kinds(), QStringList {"ring"});
    QCOMPARE(recorder.calls().front().thread, &worker);
    // The ring follows the sleep after the matching sample.
    QCOMPARE(recorder.shownAtCall(0), matchingSample.addSecs(1));
    QCOMPARE(clock.samples(), samplesUntilRing);

    // Rung: the worker takes no more samples and waits for shut asleep, not spinning.
    for (int look = 0; look < 10; ++look) {
        QTest::qWait(5);
        QVERIFY(testplatform::threadIsAsleep(clock.samplerId()));
    }
    QCOMPARE(clock.samples(), samplesUntilRing);
    QVERIFY(worker.isRunning());
    QCOMPARE(recorder.kinds(), QStringList {"ring"});

    const double shutAt = recorder.msecNow();
    worker.shut();
    QVERIFY(worker.wait(5000));
    QCOMPARE(recorder.kinds(), (QStringList {"ring", "purge"}));
    QCOMPARE(recorder.calls().back().thread, &worker);
    QCOMPARE(worker.wavflag.load(), 0);
    qInfo("purged %.2f ms after shut", recorder.msecAtCall(1) - shutAt);

    // A second shut, on a worker whose thread has ended, changes nothing.
    worker.shut();
    QCOMPARE(worker.flag1.load(), 0);
    QCOMPARE(worker.flag2.load(), 0);
    QCOMPARE(recorder.kinds(), (QStringList {"ring", "purge"}));
    QVERIFY(worker.isFinished());
}

void AlarmWorkerTest::neverRingsATimeTheClockNeverShows_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::newRow("hour 24") << 24 << 0;
    QTest::newRow("minute 60") << 0 << 60;
}

void AlarmWorkerTest::neverRingsATimeTheClockNeverShows()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    FakeWallClock clock(wallTime("2024-03-10 23:58:00"));
    TimedRecorder recorder(clock);
    Brisel_clock worker(hour, minute);
    worker.start();
    // Past midnight and on through a whole day of polls, without a sound.
    QTRY_VERIFY_WITH_TIMEOUT(clock.samples() > 86400 + 300, dayTimeoutMsec);
    QVERIFY(worker.isRunning());
    worker.shut();
    QVERIFY(worker.wait(5000));
    QCOMPARE(recorder.kinds(), QStringList());
}

void AlarmWorkerTest::shutDuringAPoll_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QStringList>("expectedCalls");
    // The alarm is 10:30 in both rows; shut comes while the worker sleeps after its first sample.
    QTest::newRow("before ringing: silent") << wallTime("2024-03-10 10:29:30") << QStringList();
    QTest::newRow("in the poll that matches: rung and purged at once")
            << wallTime("2024-03-10 10:30:00") << QStringList {"ring", "purge"};
}

void AlarmWorkerTest::shutDuringAPoll()
{
    QFETCH(QDateTime, start);
    QFETCH(QStringList, expectedCalls);
    FakeWallClock clock(start);
    TimedRecorder recorder(clock);
    clock.holdSleeps();
    Brisel_clock worker(10, 30);
    worker.start();
    QVERIFY(clock.waitUntilSleeping());

    // shut returns while the worker still sleeps: it does not wait for the thread.
    worker.shut();
    QCOMPARE(worker.flag2.load(), 0);
    QCOMPARE(worker.flag1.load(), 0);
    QVERIFY(worker.isRunning());
    QCOMPARE(recorder.kinds(), QStringList());

    clock.releaseSleeps();
    QVERIFY(worker.wait(5000));
    QCOMPARE(recorder.kinds(), expectedCalls);
    QCOMPARE(clock.samples(), 1);
    QCOMPARE(worker.wavflag.load(), 0);
}

void AlarmWorkerTest::shutAtAnyMomentNeverLeavesTheSoundPlaying()
{
    // The alarm is the current minute, so the worker rings at its first poll; shut lands before,
    // during or after that ring. A sound rung is always purged before the thread ends.
    std::mt19937 random(20240310);
    std::uniform_int_distribution<qint64> delayNsec(0, 300000);
    int rung = 0;
    for (int round = 0; round < 300; ++round) {
        FakeWallClock clock(wallTime("2024-03-10 10:30:00"));
        TimedRecorder recorder(clock);
        Brisel_clock worker(10, 30);
        worker.start();
        // A sleep would round up to tens of microseconds; a spin spreads the shut finely.
        const qint64 delay = delayNsec(random);
        QElapsedTimer spin;
        spin.start();
        while (spin.nsecsElapsed() < delay) { }
        worker.shut();
        QVERIFY(worker.wait(5000));
        const QStringList calls = recorder.kinds();
        QVERIFY2(calls.isEmpty() || calls == (QStringList {"ring", "purge"}),
                 qPrintable(QString("round %1: %2").arg(round).arg(calls.join(", "))));
        QCOMPARE(worker.wavflag.load(), 0);
        rung += calls.isEmpty() ? 0 : 1;
    }
    qInfo("%d of 300 rounds rang before the shut took effect", rung);
}

void AlarmWorkerTest::destroyedWhileRunningIsShutFirst()
{
    FakeWallClock clock(wallTime("2024-03-10 10:30:00"));
    TimedRecorder recorder(clock);
    auto worker = std::make_unique<Brisel_clock>(10, 30);
    worker->start();
    QTRY_COMPARE(recorder.kinds(), QStringList {"ring"});
    worker.reset();
    QCOMPARE(recorder.kinds(), (QStringList {"ring", "purge"}));
}

void AlarmWorkerTest::realClockReadsTheLocalTime()
{
    QVERIFY(installWallClock(nullptr) == nullptr);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDateTime before = QDateTime::currentDateTime();
        const std::tm now = wallClock().localTimeNow();
        const QDateTime after = QDateTime::currentDateTime();
        if (before.time().minute() != after.time().minute())
            continue; // a minute began in between; read again
        QCOMPARE(now.tm_hour, before.time().hour());
        QCOMPARE(now.tm_min, before.time().minute());
        QCOMPARE(now.tm_mday, before.date().day());
        QCOMPARE(now.tm_mon, before.date().month() - 1);
        QCOMPARE(now.tm_year, before.date().year() - 1900);
        return;
    }
    QFAIL("the minute kept changing");
}

QTEST_GUILESS_MAIN(AlarmWorkerTest)
#include "tst_alarm_worker.moc"
