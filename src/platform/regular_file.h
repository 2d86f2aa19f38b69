#pragma once
// Opening the files a user put among her assets as regular files only. A FIFO would block an
// open() for good, a device such as /dev/zero never ends, a folder or a socket holds no picture or
// sound: all of them, and links to them, count as missing. The kind is checked on the opened
// handle, so nothing can be swapped in between the check and the read.

#include <QByteArray>
#include <QString>

struct RegularFileRead
{
    bool ok = false;
    QByteArray bytes; // the whole file, when ok
    QString refusal; // otherwise why not, as a few words for the log
};

// True when path names a regular file, or a link to one, that this process may open for reading.
bool isRegularFile(const QString &path);

// Reads a regular file of at most maxBytes. Counts the bytes actually read: a file that grows
// past maxBytes while it is read is refused all the same. Never blocks on what is not a regular
// file.
RegularFileRead readRegularFile(const QString &path, qint64 maxBytes);
