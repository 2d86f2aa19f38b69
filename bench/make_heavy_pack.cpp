// Writes an asset tree whose movies are what a user exports from an editor: every frame of every
// movie covers the whole 720x600 canvas and changes everywhere, so nothing can be skipped when
// decoding. With --dithered, every frame is a dithered figure instead (bench/dithered_frames.h):
// its outline is tens of thousands of pixel runs. The sounds are those of the test asset tree.
//   tavelin-heavy-pack FOLDER [FRAMES] [--dithered]
#include "dithered_frames.h"
#include "gif_writer.h"
#include "test_asset_tree.h"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <cstdio>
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

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    bool dithered = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dithered") == 0)
            dithered = true;
        else
            args.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tavelin-heavy-pack FOLDER [FRAMES] [--dithered]\n");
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
        if (!assetkit::writeGif(QDir(root).filePath(movies[m]), gif, &error)) {
            std::fprintf(stderr, "tavelin-heavy-pack: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
