// How long a click takes to show the first frame of the reaction it starts, as a user sees it:
// presses and releases the left button (through the X test extension) at a point and watches
// the screen until the reaction's first frame is there. Prints the milliseconds from the press to
// that moment and the first frame's interval (its delay before the next frame).
//   tavelin-click-to-frame X Y LABEL_X LABEL_Y REACTION_GIF IDLE_GIF
// LABEL_X, LABEL_Y: where the image label's top left corner is on screen. The frame counts as
// shown when nearly all of a set of its opaque pixels, chosen where it differs from every frame of
// the idle movie, are on screen.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

int difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
            + std::abs(qBlue(a) - qBlue(b));
}

// The X test extension, loaded at run time so the build needs no headers for it.
struct FakeInput
{
    using OpenDisplay = void *(*)(const char *);
    using Flush = int (*)(void *);
    using Motion = int (*)(void *, int, int, int, unsigned long);
    using Button = int (*)(void *, unsigned, int, unsigned long);
    void *display = nullptr;
    Flush flush = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;

    bool load()
    {
        void *x11 = dlopen("libX11.so.6", RTLD_NOW);
        void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return false;
        auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
        motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
        display = open && flush && motion && button ? open(nullptr) : nullptr;
        return display != nullptr;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: tavelin-click-to-frame X Y LABEL_X LABEL_Y REACTION IDLE\n");
        return 2;
    }
    const int x = args[1].toInt(), y = args[2].toInt();
    const QPoint label(args[3].toInt(), args[4].toInt());
    QImageReader reaction(args[5]);
    const QImage first = reaction.read().convertToFormat(QImage::Format_ARGB32);
    const int interval = reaction.nextImageDelay();
    std::vector<QImage> idle;
    QImageReader reader(args[6]);
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        idle.push_back(frame.convertToFormat(QImage::Format_ARGB32));

    std::vector<QPoint> samples;
    QRect box;
    for (int sy = 2; sy < first.height(); sy += 6) {
        for (int sx = 2; sx < first.width(); sx += 6) {
            const QRgb pixel = first.pixel(sx, sy);
            if (qAlpha(pixel) != 255)
                continue;
            bool distinct = true;
            for (const QImage &frame : idle) {
                const QRgb other = frame.valid(sx, sy) ? frame.pixel(sx, sy) : 0;
                if (qAlpha(other) == 255 && difference(pixel, other) < 45)
                    distinct = false;
            }
            if (distinct && samples.size() < 200) {
                samples.push_back(QPoint(sx, sy));
                box |= QRect(sx, sy, 1, 1);
            }
        }
    }
    if (samples.size() < 8) {
        std::fprintf(stderr, "tavelin-click-to-frame: the reaction looks like the idle movie\n");
        return 1;
    }
    FakeInput input;
    if (!input.load()) {
        std::fprintf(stderr, "tavelin-click-to-frame: no X test extension\n");
        return 1;
    }
    input.motion(input.display, -1, x, y, 0);
    input.flush(input.display);
    QScreen *screen = QGuiApplication::primaryScreen();
    auto shown = [&] {
        const QImage shot = screen->grabWindow(0, label.x() + box.x(), label.y() + box.y(),
                                               box.width(), box.height())
                                    .toImage();
        int matching = 0;
        for (const QPoint &p : samples) {
            if (difference(shot.pixel(p - box.topLeft()), first.pixel(p)) < 20)
                ++matching;
        }
        return matching * 10 >= int(samples.size()) * 9;
    };
    if (shown()) {
        std::fprintf(stderr, "tavelin-click-to-frame: the reaction is on screen already\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    input.button(input.display, 1, 1, 0);
    input.button(input.display, 1, 0, 0);
    input.flush(input.display);
    while (clock.elapsed() < 5000) {
        if (shown()) {
            std::printf("%.1f %d\n", clock.nsecsElapsed() / 1e6, interval);
            return 0;
        }
    }
    std::fprintf(stderr, "tavelin-click-to-frame: the reaction never showed\n");
    return 1;
}
