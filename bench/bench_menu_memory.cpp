// Memory of the running window over many menu requests and hot-spot clicks: how much the resident
// set grows after a warm-up, and how many menus are left alive.
//   bench_menu_memory [ROUNDS]      (5,000 of each by default)
#include "asset_dir.h"
#include "bench_report.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>

#include <cstdio>

namespace {

// As the event loop would: pending events, then the objects left for deletion.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Runs one action many times after a warm-up; returns how much the resident set grew, in MiB.
// The warm-up is long: seen here, the heap takes one step of about 5 MiB near the 4,500th menu
// and is flat from then on (20,000 menus tried); a step inside the measured rounds would look
// like growth.
template<typename Action> double growthMiB(int rounds, Action action)
{
    for (int i = 0; i < 6000; ++i) {
        action(i);
        settle();
    }
    const double before = residentMiB();
    for (int i = 0; i < rounds; ++i) {
        action(i);
        settle();
    }
    return residentMiB() - before;
}

// The offscreen platform warns at every popup (it cannot grab the keyboard); the figures are
// the output.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;

    testsupport::AssetDir assets;
    if (!assets.isValid()) {
        std::fprintf(stderr, "bench_menu_memory: %s\n", qPrintable(assets.error()));
        return 1;
    }
    pet_init pet;
    settle();

    const double menus = growthMiB(rounds, [&](int) { pet.subMenuEvent(); });
    reportFigure("rss_growth_menu_requests", menus, "MiB");
    reportFigure("menus_alive_after_requests",
                 pet.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), "menus");

    const QList<QPushButton *> spots {pet.laugh_button,    pet.angry_button, pet.head_button,
                                      pet.head2_button,    pet.neck_button,  pet.earleft_button,
                                      pet.earright_button, pet.talk1_button, pet.talk2_button};
    const double clicks = growthMiB(rounds, [&](int i) { spots.at(i % spots.size())->click(); });
    reportFigure("rss_growth_hot_spot_clicks", clicks, "MiB");
    reportFigure("rss_growth_menus_and_clicks", menus + clicks, "MiB");
    return 0;
}
