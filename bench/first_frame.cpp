// Start-up time as a user sees it: starts a program and watches one screen pixel until the
// program's first frame paints it. Prints the milliseconds from the start to that moment.
//   tavelin-first-frame X Y -- PROGRAM [ARGS...]
// Run it in the folder the program needs as its working directory.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    const int separator = args.indexOf(QStringLiteral("--"));
    if (separator != 3 || args.size() < 5) {
        std::fprintf(stderr, "usage: tavelin-first-frame X Y -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const int x = args[1].toInt(), y = args[2].toInt();
    QScreen *screen = QGuiApplication::primaryScreen();
    auto pixel = [&] { return screen->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0); };
    const QRgb background = pixel();

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(args[4], args.mid(5));
    while (clock.elapsed() < 20000) {
        if (pixel() != background) {
            std::printf("%lld\n", static_cast<long long>(clock.elapsed()));
            program.kill();
            program.waitForFinished();
            return 0;
        }
    }
    program.kill();
    program.waitForFinished();
    std::fprintf(stderr, "tavelin-first-frame: the pixel never changed\n");
    return 1;
}
