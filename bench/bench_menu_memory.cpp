// Memory of the running window over many menu requests and hot-spot clicks: the resident set
// size before and after, one figure per line (name, value, unit).
//   scripts/with-desktop.sh env PULSE_SINK=quietsink build/<dir>/bench/bench_menu_memory [N]
#include "asset_dir.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <cstdio>

namespace {

// The resident set size of this process in KiB, from /proc (Linux).
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("%s %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Runs one action many times after a warm-up and prints how much the resident set grew.
template<typename Action> void measure(const char *name, int rounds, Action action)
{
    for (int i = 0; i < rounds / 10; ++i) {
        action(i);
        settle();
    }
    const long before = residentKiB();
    for (int i = 0; i < rounds; ++i) {
        action(i);
        settle();
    }
    const long after = residentKiB();
    figure((QByteArray(name) + "_rounds").constData(), rounds, "count");
    figure((QByteArray(name) + "_rss_growth").constData(), double(after - before), "KiB");
    figure((QByteArray(name) + "_rss_growth_per_round").constData(),
           (after - before) * 1024.0 / rounds, "bytes");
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
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;

    testsupport::AssetDir assets;
    if (!assets.isValid()) {
        std::fprintf(stderr, "bench_menu_memory: %s\n", qPrintable(assets.error()));
        return 1;
    }
    pet_init pet;
    settle();
    figure("rss_at_start", residentKiB(), "KiB");

    measure("menu_requests", rounds, [&](int) { pet.subMenuEvent(); });
    figure("menus_alive", pet.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(),
           "count");

    const QList<QPushButton *> spots {pet.laugh_button,    pet.angry_button, pet.head_button,
                                      pet.head2_button,    pet.neck_button,  pet.earleft_button,
                                      pet.earright_button, pet.talk1_button, pet.talk2_button};
    measure("hot_spot_clicks", rounds, [&](int i) { spots.at(i % spots.size())->click(); });
    figure("rss_at_end", residentKiB(), "KiB");
    return 0;
}
