// Makes the launcher icons from the idle movie's first frame: a square around her head, drawn on
// transparency at each of the freedesktop icon theme's usual sizes.
//   tavelin-make-icon IDLE.gif FOLDER
// writes FOLDER/SIZExSIZE/apps/tavelin.png for every size in iconSizes, the layout of an icon
// theme such as hicolor. drawIcon() is the drawing; other icon formats can take its images.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

namespace {

const int iconSizes[] = {16, 24, 32, 48, 64, 128, 256};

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

// The square of the frame that the icon shows; empty when the frame paints nothing.
QRect headSquare(const QImage &frame)
{
    const QRect figure = paintedBounds(frame);
    if (figure.isEmpty())
        return {};
    // Her ears and hair fill the top of the figure, above anything that sticks out sideways
    // (a tail, a waving arm); a square a little wider than they are holds her face too.
    const QRect crown
            = paintedBounds(frame, figure.top(), figure.top() + figure.height() * 45 / 100);
    const int side = crown.width() * 115 / 100;
    return QRect(crown.center().x() - side / 2, figure.top() - side / 40, side, side);
}

} // namespace

// The icon at side x side pixels, premultiplied ARGB; a null image when the frame paints nothing.
// Scaled down in one smooth step, which averages every source pixel, so the small sizes stay
// clean rather than picking scattered pixels.
QImage drawIcon(const QImage &frame, int side)
{
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect head = headSquare(argb);
    if (head.isEmpty())
        return {};
    // copy() fills what lies outside the frame with transparency.
    return argb.copy(head).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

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
