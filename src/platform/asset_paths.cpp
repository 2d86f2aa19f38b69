/*
 * Turns asset paths into absolute ones, after changing native separators to the slashes Qt uses.
 */
#include "platform/asset_paths.h"

#include <QDir>

QString assetFilePath(const QString &relativePath)
{
    return QDir::current().absoluteFilePath(QDir::fromNativeSeparators(relativePath));
}

QUrl assetUrl(const QString &relativePath)
{
    return QUrl::fromLocalFile(assetFilePath(relativePath));
}
