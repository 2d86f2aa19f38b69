// Writes an asset tree whose movies are what a user exports from an editor: every frame of every
// movie covers the whole 720x600 canvas and changes everywhere, so nothing can be skipped when
// decoding. With --dithered, every frame is a dithered figure instead (bench/dithered_frames.h):
// its outline is tens of thousands of pixel runs. With --idle-frames N, the idle movie is a long
// loop instead, N frames at 10 a second, of the kind an editor exports from a timeline: a flat
// figure over nearly all the canvas whose colour changes at every frame, so each frame changes
// most of the canvas and yet takes about a kilobyte of the file. The sounds are those of the test
// asset tree.
//   tavelin-heavy-pack FOLDER [FRAMES] [--dithered] [--idle-frames N]
#include "dithered_frames.h"
#include "gif_writer.h"
#include "test_asset_tree.h"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QImage heavyFrame(int movie, int frame, int frames)
{
    QImage image(720, 600, QImage::Format_ARGB32);
    const double phase = 2 * M_PI * frame / frames;
    for (int y = 0; y < 600; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 720; ++x) {
            // A soft figure on transparency, shaded by a moving wave so every pixel changes.
            const double dx = (x - 360) / 260.0, dy = (y - 300) / 290.0;
            if (dx * dx + dy * dy > 1.0) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            const double wave = 0.5 + 0.5 * std::sin(x * 0.05 + y * 0.03 + phase);
            line[x] = qRgb(int(40 + 180 * wave) % 256, (movie * 19 + int(120 * wave)) % 256,
                           int(200 - 150 * wave));
        }
    }
    return image;
}

// A frame of the long idle loop: a flat figure in one of 200 shades, the shade moving on at each
// frame, and a dot that goes round it once a loop.
QImage longIdleFrame(int frame, int frames)
{
    QImage image(720, 600, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int shade = frame * 37 % 200; // far from the last one, so no two frames in a row share it
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40 + shade, 200 - shade / 2, 90 + shade / 3));
    painter.drawEllipse(QRect(10, 10, 700, 580));
    const double angle = 2 * M_PI * frame / frames;
    painter.setBrush(QColor(20, 20, 30));
    painter.drawEllipse(QPointF(360 + 250 * std::cos(angle), 300 + 200 * std::sin(angle)), 12, 12);
    return image;
}

bool writeLongIdle(const QString &path, int frames, QString *error)
{
    QVector<assetkit::GifFrame> gif;
    for (int f = 0; f < frames; ++f)
        gif.push_back({longIdleFrame(f, frames), 100});
    return assetkit::writeGif(path, gif, error);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    bool dithered = false;
    int idleFrames = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dithered") == 0)
            dithered = true;
        else if (std::strcmp(argv[i], "--idle-frames") == 0 && i + 1 < argc)
            idleFrames = std::atoi(argv[++i]);
        else
            args.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: tavelin-heavy-pack FOLDER [FRAMES] [--dithered] "
                     "[--idle-frames N]\n");
        return 2;
    }
    const QString root = args[0];
    const int frames = args.size() > 1 ? args[1].toInt() : 12;
    QString error;
    if (!testassets::writeTree(root, &error)) {
        std::fprintf(stderr, "tavelin-heavy-pack: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList movies = testassets::moviePaths();
    for (int m = 0; m < movies.size(); ++m) {
        QVector<assetkit::GifFrame> gif;
        for (int f = 0; f < frames; ++f)
            gif.push_back({dithered ? ditheredFrame(m, f, frames) : heavyFrame(m, f, frames), 80});
        const QString path = QDir(root).filePath(movies[m]);
        const bool written = idleFrames > 0 && movies[m] == QLatin1String("image/main.gif")
                ? writeLongIdle(path, idleFrames, &error)
                : assetkit::writeGif(path, gif, &error);
        if (!written) {
            std::fprintf(stderr, "tavelin-heavy-pack: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
