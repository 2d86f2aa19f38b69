#include "platform/asset_picture.h"

#include "platform/asset_paths.h"
#include "platform/regular_file.h"
#include "support/log_categories.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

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
    if (!size.isValid() || qint64(size.width()) * size.height() > largestPicturePixels) {
        qCDebug(tavelinMedia) << "the picture" << path
                              << "has no canvas of a size it can show:" << size;
        return QImage();
    }
    const QImage image = reader.read();
    if (image.isNull())
        qCDebug(tavelinMedia) << "the picture" << path << "cannot be read:" << reader.errorString();
    return image;
}
