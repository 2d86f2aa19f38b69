#include "platform/asset_picture.h"

#include "platform/asset_paths.h"
#include "platform/regular_file.h"
#include "support/log_categories.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// A GIF's images are decoded onto its logical screen, whose size comes first in the file; the
// reader's size is the first image's, which may be a single pixel on a screen of gigabytes.
QSize gifScreenSize(const QByteArray &bytes)
{
    if (bytes.size() < 10 || !bytes.startsWith("GIF8"))
        return QSize();
    const auto byteAt = [&bytes](int i) { return int(uchar(bytes.at(i))); };
    return QSize(byteAt(6) | byteAt(7) << 8, byteAt(8) | byteAt(9) << 8);
}

bool tooManyPixels(const QSize &size)
{
    return qint64(size.width()) * size.height() > largestPicturePixels;
}

} // namespace

QPixmap readAssetPicture(const QString &relativePath)
{
    const QImage image = readAssetImage(relativePath);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QImage readAssetImage(const QString &relativePath)
{
    const QString path = assetFilePath(relativePath);
    const RegularFileContents file = readRegularFile(path, largestPictureFileBytes);
    if (!file.isRead()) {
        qCDebug(tavelinMedia) << "the picture" << path << "is not read:" << file.failure;
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size, read before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || tooManyPixels(size) || tooManyPixels(gifScreenSize(file.bytes))) {
        qCDebug(tavelinMedia) << "the picture" << path
                              << "has no canvas of a size it can show:" << size;
        return QImage();
    }
    const QImage image = reader.read();
    if (image.isNull())
        qCDebug(tavelinMedia) << "the picture" << path << "cannot be read:" << reader.errorString();
    return image;
}
