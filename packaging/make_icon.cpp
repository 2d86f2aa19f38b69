// Makes the launcher icon from the idle movie's first frame: a square around her head, scaled to
// 256x256 on transparency.
//   tavelin-make-icon IDLE.gif OUT.png
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdio>

namespace {

// The bounds of the painted pixels in the rows from top to bottom.
QRect paintedBounds(const QImage &image, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.height() - 1;
    QRect bounds;
    for (int y = top; y <= bottom; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left >= 0)
            bounds |= QRect(left, y, right - left + 1, 1);
    }
    return bounds;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavelin-make-icon IDLE.gif OUT.png\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
    const QRect figure = paintedBounds(frame);
    if (figure.isEmpty()) {
        std::fprintf(stderr, "tavelin-make-icon: %s has no painted pixels\n", argv[1]);
        return 1;
    }
    // Her ears and hair fill the top of the figure, above anything that sticks out sideways
    // (a tail, a waving arm); a square a little wider than they are holds her face too.
    const QRect crown
            = paintedBounds(frame, figure.top(), figure.top() + figure.height() * 45 / 100);
    const int side = crown.width() * 115 / 100;
    const QRect head(crown.center().x() - side / 2, figure.top() - side / 40, side, side);

    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, 256, 256), frame, head);
    painter.end();
    return icon.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
