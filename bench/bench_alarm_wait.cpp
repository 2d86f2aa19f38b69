// CPU while an alarm has rung and waits for its cancel: a worker set to this minute rings about a
// second after its start; once the chime is over the process is measured for ten seconds, then
// the cancel.
#include "alarm/clock.h"
#include "asset_dir.h"
#include "bench_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>
#include <QTime>

#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec used {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return used.tv_sec + used.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::AssetDir assets; // holds music/wendro.wav
    if (!assets.isValid())
        return 1;
    // Start early in a minute, so the alarm minute is still the current one at the first poll.
    while (QTime::currentTime().second() > 50)
        QTest::qWait(500);
    const QTime now = QTime::currentTime();
    Brisel_clock worker(now.hour(), now.minute());
    worker.start();
    QElapsedTimer ringing;
    ringing.start();
    while (worker.wavflag == 0 && ringing.elapsed() < 5000)
        QTest::qWait(20);
    if (worker.wavflag == 0) {
        std::fprintf(stderr, "bench_alarm_wait: the alarm did not ring\n");
        return 1;
    }
    QTest::qWait(3000); // the chime of the test tree lasts two seconds
    // A plain event loop sleeps between events, unlike QTest::qWait, which polls.
    const double before = processCpuSeconds();
    QElapsedTimer window;
    window.start();
    QEventLoop idle;
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();
    const double share = 100.0 * (processCpuSeconds() - before) / (window.elapsed() / 1000.0);
    QElapsedTimer purge;
    purge.start();
    worker.shut();
    worker.wait();
    reportFigure("alarm_rung_waiting_cpu", share, "%core");
    reportFigure("alarm_cancel_to_thread_end", purge.nsecsElapsed() / 1e6, "ms");
    return 0;
}
