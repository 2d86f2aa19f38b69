#pragma once

#include <QByteArray>
#include <QString>

// Reads a file that a user supplies only when it is a regular file, or a link to one: a FIFO, a
// device, a socket or a folder in its place counts as missing. The check is made on the opened
// handle (opened without blocking, then asked what it is), so nothing can be swapped in between
// the check and the read; the handle is closed before the call returns, so no file is held open.

// What identifies one version of a file: a file written anew has another size or time.
struct FileStamp
{
    qint64 size = -1; // -1: no regular file there
    qint64 modifiedNsec = 0; // since the epoch, as precisely as the file system keeps it
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp &other) const
    {
        return size == other.size && modifiedNsec == other.modifiedNsec;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

struct RegularFileContents
{
    QByteArray bytes;
    FileStamp stamp; // of the handle the bytes were read from
    QString failure; // why nothing was read, in a few words; empty when the bytes are the file
    bool isRead() const { return failure.isEmpty(); }
};

// The whole file, when it is a regular file of at most maxBytes; the bytes are counted as they
// are read, so a file that grows while it is read is refused too.
RegularFileContents readRegularFile(const QString &path, qint64 maxBytes);

// The stamp of the regular file at path now; a stamp that does not exist for anything else. Does
// not open the file.
FileStamp regularFileStamp(const QString &path);
