/*
 * Joins names with backslashes, unchecked: an empty folder yields a leading backslash.
 */
#include "platform/asset_paths.h"

QString categoryFolder(const QString &category)
{
    return QStringLiteral("music\\") + category;
}

QString clipPath(const QString &folder, const QString &fileName)
{
    return folder + QLatin1Char('\\') + fileName;
}
