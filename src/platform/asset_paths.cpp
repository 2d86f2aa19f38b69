/*
 * Resolves asset paths against the working directory and turns those of regular files into URLs.
 */
#include "platform/asset_paths.h"

#include "platform/regular_file.h"
#include "support/log_categories.h"

#include <QDir>

QString assetFilePath(const QString &relativePath)
{
    // A path that is already absolute keeps its own root.
    return QDir::current().absoluteFilePath(QDir::fromNativeSeparators(relativePath));
}

QUrl assetUrl(const QString &relativePath)
{
    const QString path = assetFilePath(relativePath);
    if (!isRegularFile(path)) {
        qCDebug(tavelinMedia) << "the sound" << path << "is missing or no regular file";
        return QUrl();
    }
    return QUrl::fromLocalFile(path);
}
