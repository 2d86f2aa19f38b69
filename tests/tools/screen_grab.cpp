// Saves the whole X screen, or a rectangle of it, as a PNG: the end-to-end tests' eyes.
//   tavelin-screen-grab OUT.png [X Y WIDTH HEIGHT]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fprintf(stderr, "usage: tavelin-screen-grab OUT.png [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    int x = 0, y = 0, width = -1, height = -1;
    if (args.size() == 6) {
        x = args[2].toInt();
        y = args[3].toInt();
        width = args[4].toInt();
        height = args[5].toInt();
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height);
    return shot.save(args[1], "PNG") ? 0 : 1;
}
