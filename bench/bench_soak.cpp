// A long day in a few minutes: thousands of hot-spot clicks, menus, track choices, bar buttons
// and alarm start and cancel cycles, in random order, on the real window. Prints the memory and
// thread count after a warm-up and at the end, and what it did: rounds and their pace, track
// choices, track-bar presses, alarms. A crash ends it with a non-zero status; how often that
// happens over many runs is for bench/soak-abort-rate.sh to count.
//   bench_soak [ROUNDS]
// With --minutes, the same rounds at a person's pace for that long, the event loop running
// between them (reactions play out, tracks play): the resident memory after start-up and at
// every minute, as a person who uses her now and then over a day would see it.
//   TAVELIN_BENCH_PACK=FOLDER bench_soak --minutes 60 [--pace SECONDS]   (a round every 6 s)
// TAVELIN_SOAK_NO_ALARMS=1 leaves the alarms out (the random draws stay the same), to tell
// whether a fault needs them.
#include "bench_pack.h"
#include "bench_report.h"
#include "platform/platform_plugin.h"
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

// Rounds at a person's pace for `minutes`, the event loop running between them; the resident
// memory after start-up and each minute.
int soakAtPace(pet_init &pet, double minutes, double paceSeconds)
{
    QRandomGenerator random(42);
    Done done;
    QTest::qWait(10000); // the greeting, and the idle movie's decoding
    reportFigure("soak_paced_rss_after_start_up", residentMiB(), "MiB");
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    for (int minute = 1; minute <= minutes; ++minute) {
        while (clock.elapsed() < minute * 60000) {
            oneRound(pet, random, done);
            ++rounds;
            QTest::qWait(int(paceSeconds * 1000));
        }
        const QByteArray name = "soak_paced_rss_minute_" + QByteArray::number(minute);
        reportFigure(name.constData(), residentMiB(), "MiB");
    }
    reportFigure("soak_paced_rounds", rounds, "rounds");
    reportFigure("soak_paced_track_choices", done.trackChoices, "choices");
    reportFigure("soak_paced_threads_at_end", threadCount(), "threads");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program starts, so its memory compares.
    avoidOpenGlOnX11();
    if (!qEnvironmentVariableIsSet("QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING"))
        qputenv("QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING", "1");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int minutesAt = args.indexOf(QStringLiteral("--minutes"));
    const int paceAt = args.indexOf(QStringLiteral("--pace"));
    BenchPack pack;
    if (!pack.enter()) {
        std::fprintf(stderr, "bench_soak: cannot enter the pack\n");
        return 1;
    }
    pet_init pet;
    if (minutesAt > 0 && minutesAt + 1 < args.size()) {
        const double pace
                = paceAt > 0 && paceAt + 1 < args.size() ? args[paceAt + 1].toDouble() : 6.0;
        return soakAtPace(pet, args[minutesAt + 1].toDouble(), pace);
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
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
