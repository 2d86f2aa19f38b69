#pragma once
// Opening the files a user put among her assets as regular files only. A FIFO would block an
// open() for good, a device such as /dev/zero never ends, a folder or a socket holds no picture,
// movie or sound: all of them, and links to them, count as missing. The kind is checked on the
// opened handle (opened without blocking, then asked what it is), so nothing can be swapped in
// between the check and the read; the handle is closed before each call returns, so no file is
// held open.

#include <QByteArray>
#include <QString>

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
    QByteArray bytes; // the whole file, when read
    FileStamp stamp; // of the handle the bytes were read from
    QString failure; // why nothing was read, in a few words for the log; empty when read
    bool isRead() const { return failure.isEmpty(); }
};

// The whole file, when it is a regular file of at most maxBytes. The bytes are counted as they
// are read, so a file that grows past maxBytes while it is read is refused too.
RegularFileContents readRegularFile(const QString &path, qint64 maxBytes);

// True when path names a regular file, or a link to one, that this process may open for reading.
bool isRegularFile(const QString &path);

// The stamp of the regular file at path now; one that does not exist for anything else. Does not
// open the file.
FileStamp regularFileStamp(const QString &path);
