// A long day in a few minutes: thousands of hot-spot clicks, menus, track choices, bar buttons
// and alarm start and cancel cycles, in random order, on the real window. Prints the memory and
// thread count after a warm-up and at the end, and what it did: rounds and their pace, track
// choices, track-bar presses, alarms. A crash ends it with a non-zero status; how often that
// happens over many runs is for bench/soak-abort-rate.sh to count.
//   bench_soak [ROUNDS]
// TAVELIN_SOAK_NO_ALARMS=1 leaves the alarms out (the random draws stay the same), to tell
// whether a fault needs them.
#include "asset_dir.h"
#include "bench_report.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QElapsedTimer>
#include <QTime>

#include <cstdio>

namespace {

int threadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

struct Done
{
    int trackChoices = 0;
    int barPresses = 0;
    int alarms = 0;
};

void oneRound(pet_init &pet, QRandomGenerator &random, Done &done)
{
    QPushButton *spots[] = {pet.head_button,    pet.head2_button,    pet.neck_button,
                            pet.earleft_button, pet.earright_button, pet.laugh_button,
                            pet.talk1_button,   pet.angry_button,    pet.talk2_button};
    spots[random.bounded(9)]->click();
    if (random.bounded(3) == 0)
        pet.finishgif();

    pet.subMenuEvent();
    const QList<QAction *> *lists[] = {&pet.sings, &pet.bgms, &pet.musics, &pet.chaos};
    const QList<QAction *> &entries = *lists[random.bounded(4)];
    if (!entries.isEmpty() && random.bounded(4) == 0) {
        entries.at(random.bounded(entries.size()))->trigger();
        ++done.trackChoices;
    }
    pet.submenu->hide();

    QPushButton *bar[] = {pet.music_start_button, pet.music_puase_button, pet.music_stop_button,
                          pet.music_menu_hide, pet.music_exit_button};
    if (pet.music_name_label->isVisible()) {
        bar[random.bounded(5)]->click();
        ++done.barPresses;
    }
    pet.testtt();

    static const bool noAlarms = qEnvironmentVariableIntValue("TAVELIN_SOAK_NO_ALARMS") == 1;
    if (random.bounded(10) == 0 && !noAlarms) {
        // An alarm an hour from now, cancelled at once: it never rings.
        const QTime inAnHour = QTime::currentTime().addSecs(3600);
        pet.clock();
        pet.hour_edit->setText(QString::number(inAnHour.hour()));
        pet.minute_edit->setText(QString::number(inAnHour.minute()));
        pet.clock_button->click();
        pet.cancel_clock_button->click();
        ++done.alarms;
    }
    // As the event loop would: pending events, then the objects left for deletion.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
    testsupport::AssetDir assets;
    if (!assets.isValid()) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(assets.error()));
        return 1;
    }
    pet_init pet;
    QRandomGenerator random(42);
    Done done;
    QElapsedTimer clock;
    clock.start();
    const int warmUp = rounds / 10;
    for (int i = 0; i < warmUp; ++i)
        oneRound(pet, random, done);
    qint64 busy = clock.elapsed();
    QTest::qWait(2500); // the cancelled alarms' threads end within a second or so
    const double rssAfterWarmUp = residentMiB();
    const int threadsAfterWarmUp = threadCount();
    clock.restart();
    for (int i = warmUp; i < rounds; ++i)
        oneRound(pet, random, done);
    busy += clock.elapsed();
    QTest::qWait(2500);
    reportFigure("soak_rounds", rounds, "rounds");
    reportFigure("soak_rounds_per_second", busy > 0 ? rounds * 1000.0 / busy : 0, "rounds/s");
    reportFigure("soak_track_choices", done.trackChoices, "choices");
    reportFigure("soak_bar_presses", done.barPresses, "presses");
    reportFigure("soak_alarms_set_and_cancelled", done.alarms, "alarms");
    reportFigure("soak_rss_growth", residentMiB() - rssAfterWarmUp, "MiB");
    reportFigure("soak_threads_after_warm_up", threadsAfterWarmUp, "threads");
    reportFigure("soak_threads_at_end", threadCount(), "threads");
    return 0;
}
