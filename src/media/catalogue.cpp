#include "media/catalogue.h"

#include "platform/asset_paths.h"
#include "window/TavelinMain.h"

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
        if (entry.isDir() || !isClipName(fileName))
            continue;
        scan.names.append(fileName.chopped(4));
        scan.clips.append(clipPath(folder, fileName));
    }
    return scan;
}

void pet_init::InitMeau()
{
    const QString LaughPath = categoryFolder(QStringLiteral("laugh"));
    const QString AngryPath = categoryFolder(QStringLiteral("angry"));
    const QString CutePath = categoryFolder(QStringLiteral("cute"));
    const QString nikoPath = categoryFolder(QStringLiteral("niko"));
    const QString headPath = categoryFolder(QStringLiteral("head"));
    const QString talk1Path = categoryFolder(QStringLiteral("talk1"));
    const QString talk2Path = categoryFolder(QStringLiteral("talk2"));
    const QString SingPath = categoryFolder(QStringLiteral("sing"));
    const QString MusicPath = categoryFolder(QStringLiteral("music"));
    const QString BgmPath = categoryFolder(QStringLiteral("bgm"));
    const QString ChaoPath = categoryFolder(QStringLiteral("chaos"));

    auto scanVoices = [](const QString &folder, QStringList &clips, int &count) {
        clips = scanClipFolder(folder).clips;
        count = clips.size();
    };
    auto scanTracks
            = [](const QString &folder, QStringList &clips, QStringList &names, int &count) {
                  ClipFolderScan scan = scanClipFolder(folder);
                  clips = std::move(scan.clips);
                  names = std::move(scan.names);
                  count = clips.size();
              };
    scanVoices(LaughPath, LaughFile, LaughFileNum);
    scanVoices(AngryPath, AngryFile, AngryFileNum);
    scanVoices(CutePath, CuteFile, CuteFileNum);
    scanVoices(nikoPath, nikoFile, nikoFileNum);
    scanVoices(headPath, headFile, headFileNum);
    scanVoices(talk1Path, talk1File, talk1FileNum);
    scanVoices(talk2Path, talk2File, talk2FileNum);
    scanTracks(SingPath, SingFilePath, SingFileName, SingFileNum);
    scanTracks(MusicPath, MusicFilePath, MusicFileName, MusicFileNum);
    scanTracks(BgmPath, BgmFilePath, BgmFileName, BgmFileNum);
    scanTracks(ChaoPath, ChaoFilePath, ChaoFileName, ChaoFileNum);
}
