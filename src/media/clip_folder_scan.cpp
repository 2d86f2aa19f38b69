#include "media/clip_folder_scan.h"

#include "platform/asset_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

ClipFolderError::ClipFolderError(const QString &folder, const QString &reason)
    : std::runtime_error(QStringLiteral("cannot read the clip folder \"%1\": %2")
                                 .arg(folder, reason)
                                 .toStdString())
    , folder(folder)
    , reason(reason)
{
}

bool isClipName(const QString &fileName)
{
    static const QString extension = QStringLiteral(".mp3");
    if (!fileName.endsWith(extension, Qt::CaseSensitive))
        return false;
    // "a.mp3" leaves "a" and passes; ".mp3" and "..mp3" leave nothing or a lone dot and fail.
    const QStringRef stem = fileName.leftRef(fileName.size() - extension.size());
    for (QChar c : stem) {
        if (c != QLatin1Char('.'))
            return true;
    }
    return false;
}

ClipFolderScan scanClipFolder(const QString &folder)
{
    const QFileInfo info(assetFilePath(folder));
    if (!info.exists())
        throw ClipFolderError(folder, QStringLiteral("it does not exist"));
    if (!info.isDir())
        throw ClipFolderError(folder, QStringLiteral("it is not a folder"));
    if (!info.isReadable() || !info.isExecutable())
        throw ClipFolderError(folder, QStringLiteral("access is refused"));

    ClipFolderScan scan;
    // QDirIterator yields the entries unsorted, as the file system lists them.
    QDirIterator entries(info.filePath(),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString fileName = entry.fileName();
        // Only regular files (or links to them) are clips: a FIFO, a device such as /dev/zero or
        // a dangling link would be handed to the media backend, which would block or read on.
        if (!entry.isFile() || !isClipName(fileName))
            continue;
        scan.names.append(fileName.chopped(4));
        scan.clips.append(clipPath(folder, fileName));
    }
    return scan;
}
