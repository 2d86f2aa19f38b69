// The longest the event loop goes without answering while her movies are decoded: from the end of
// the window's construction through the greeting, the idle movie and the decoding's turns, and
// then through every hot spot's reaction shown for the first time and left again. A timer asks
// every 5 ms; its longest gap, less those 5 ms, is how long a click or a repaint could have waited.
// Against one frame interval of her movies, 80 ms.
//   TAVELIN_BENCH_PACK=FOLDER bench_event_loop_stall     (the test asset tree without it)
#include "bench_pack.h"
#include "bench_report.h"
#include "character/hot_spot_table.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int probeMsec = 5;

// Watches the event loop: the longest gap between two of its timer's ticks since the last reset.
class StallProbe
{
public:
    StallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(probeMsec);
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { longest = qMax(longest, clock.restart()); });
    }
    void reset()
    {
        longest = 0;
        clock.start();
        timer.start();
    }
    double longestStallMsec() const { return qMax<qint64>(longest - probeMsec, 0); }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchPack pack;
    if (!pack.enter())
        return 1;
    StallProbe probe;
    pet_init pet;
    probe.reset();
    QTest::qWait(6000);
    reportFigure("event_loop_longest_stall_startup", probe.longestStallMsec(), "ms", 80);

    probe.reset();
    for (const HotSpotRow &row : hotSpotTable) {
        (pet.*row.button)->click();
        QTest::qWait(2500);
        pet.finishgif(); // on to what follows the reaction, as the timer would
        QTest::qWait(500);
    }
    reportFigure("event_loop_longest_stall_reactions", probe.longestStallMsec(), "ms", 80);
    return 0;
}
