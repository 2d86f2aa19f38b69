// Makes the launcher icons from the idle movie's first frame: a square around her head, drawn on
// transparency at each of the freedesktop icon theme's usual sizes.
//   tavelin-make-icon IDLE.gif FOLDER
// writes FOLDER/SIZExSIZE/apps/tavelin.png for every size in iconSizes, the layout of an icon
// theme such as hicolor. drawIcon() (src/window/icon_drawing.cpp, which her window's icon uses
// too) is the drawing; other icon formats can take its images.
#include "window/icon_drawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavelin-make-icon IDLE.gif FOLDER\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage frame = reader.read();
    if (frame.isNull()) {
        std::fprintf(stderr, "tavelin-make-icon: cannot read %s: %s\n", argv[1],
                     qPrintable(reader.errorString()));
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    for (const int side : iconSizes) {
        const QImage icon = drawIcon(frame, side);
        if (icon.isNull()) {
            std::fprintf(stderr, "tavelin-make-icon: %s has no painted pixels\n", argv[1]);
            return 1;
        }
        const QString apps = QStringLiteral("%1x%1/apps").arg(side);
        const QString path = folder.filePath(apps + QStringLiteral("/tavelin.png"));
        if (!folder.mkpath(apps) || !icon.save(path, "PNG")) {
            std::fprintf(stderr, "tavelin-make-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
