#include "character/decoded_frame.h"

namespace framepath {

bool hasGifSignature(const QByteArray &bytes)
{
    return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
}

QSize gifCanvasSize(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = bytes.size();
    const auto word = [&](int at) { return at + 1 < size ? data[at] | data[at + 1] << 8 : -1; };
    if (size < 13 || !hasGifSignature(bytes))
        return QSize();
    int width = word(6), height = word(8);
    if (width > 0 && height > 0)
        return QSize(width, height);
    int at = 13;
    if (data[10] & 0x80)
        at += 3 << ((data[10] & 7) + 1);
    while (at < size) {
        const int introducer = data[at];
        if (introducer == 0x2c) {
            const int left = word(at + 1), top = word(at + 3);
            const int frameWidth = word(at + 5), frameHeight = word(at + 7);
            if (frameHeight < 0)
                return QSize();
            return QSize(width > 0 ? width : left + frameWidth,
                         height > 0 ? height : top + frameHeight);
        }
        if (introducer != 0x21 || at + 2 >= size)
            return QSize();
        // An extension: its label, then sub-blocks up to an empty one.
        at += 2;
        while (at < size && data[at] != 0)
            at += data[at] + 1;
        ++at;
    }
    return QSize();
}

// A frame as Qt's GIF reader gives it (ARGB32, or RGB32 where the file has no transparent colour)
// in the canvases' format, converted here rather than by QImage::convertToFormat: Qt splits the
// conversion of an image this large over its thread pool, whose threads, woken for each frame
// decoded, then linger for half a minute and end, which costs more than the conversion.
QImage inCanvasFormat(const QImage &image)
{
    switch (image.format()) {
    case canvasFormat:
        return image;
    case QImage::Format_RGB32: {
        // Stored as 0xffRRGGBB: already premultiplied.
        QImage converted = image.copy();
        if (!converted.isNull())
            converted.reinterpretAsFormat(canvasFormat);
        return converted;
    }
    case QImage::Format_ARGB32: {
        QImage converted(image.size(), canvasFormat);
        if (converted.isNull())
            return converted;
        // QImage's width() and height() are calls into Qt: asked once, not at every pixel.
        const int width = image.width(), height = image.height();
        for (int y = 0; y < height; ++y) {
            const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            auto *target = reinterpret_cast<QRgb *>(converted.scanLine(y));
            // A GIF's pixels are clear or opaque.
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = source[x];
                const uint alpha = qAlpha(pixel);
                target[x] = alpha == 255 ? pixel : alpha == 0 ? 0u : qPremultiply(pixel);
            }
        }
        return converted;
    }
    default:
        return image.convertToFormat(canvasFormat);
    }
}

} // namespace framepath
