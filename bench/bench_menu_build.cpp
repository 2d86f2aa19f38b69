// How long a right-click takes to show the menu when every track category holds 1,000 tracks:
// from the request to the menu on screen, median of several requests.
#include "asset_dir.h"
#include "bench_report.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testsupport::AssetDir assets;
    if (!assets.isValid())
        return 1;
    constexpr int tracksPerCategory = 1000;
    for (const char *category : {"sing", "music", "bgm", "chaos"}) {
        for (int i = 0; i < tracksPerCategory; ++i) {
            // The catalogue reads names only, so empty files serve.
            QFile track(QStringLiteral("music/%1/曲目 %2 — a rather long track name.mp3")
                                .arg(QLatin1String(category))
                                .arg(i));
            track.open(QIODevice::WriteOnly);
        }
    }
    pet_init pet;
    QTest::qWait(200);
    std::vector<double> samples, submenuSamples;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer clock;
        clock.start();
        pet.subMenuEvent();
        if (!QTest::qWaitForWindowExposed(pet.submenu))
            return 1;
        samples.push_back(clock.nsecsElapsed() / 1e6);

        // Then the pointer on "狐歌": its 1,000 entries open.
        QMenu *songs = pet.submenu->actions().at(1)->menu();
        clock.restart();
        songs->popup(pet.submenu->geometry().topRight());
        if (!QTest::qWaitForWindowExposed(songs))
            return 1;
        submenuSamples.push_back(clock.nsecsElapsed() / 1e6);
        songs->hide();
        pet.submenu->hide();
        QTest::qWait(50);
    }
    reportFigure("menu_build_and_show_1000_tracks_each", median(samples), "ms");
    reportFigure("menu_open_submenu_of_1000_tracks", median(submenuSamples), "ms");
    return 0;
}
