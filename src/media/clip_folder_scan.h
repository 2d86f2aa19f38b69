#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// A clip folder that cannot be listed. Start-up stops on it with one sentence on stderr.
class ClipFolderError : public std::runtime_error
{
public:
    ClipFolderError(const QString &folder, const QString &reason);
    QString folder;
    QString reason;
};

struct ClipFolderScan
{
    QStringList clips; // paths: the folder, a separator and the file name
    QStringList names; // track names: the file names without ".mp3", parallel to clips
};

// True for a file name that ends in ".mp3" exactly (case counts) after a stem that holds at least
// one character other than a dot.
bool isClipName(const QString &fileName);

// Lists a category folder in the order the file system yields its entries, keeping the regular
// files (and links to them) whose names pass isClipName. Subfolders, FIFOs, devices, sockets and
// dangling links are skipped. Throws ClipFolderError if it cannot be listed.
ClipFolderScan scanClipFolder(const QString &folder);
