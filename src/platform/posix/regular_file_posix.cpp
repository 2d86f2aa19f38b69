// Regular files on POSIX systems: only a path that stat() calls a regular file is opened, so no
// device is ever opened (opening some has effects of its own); O_NONBLOCK keeps a FIFO swapped in
// after that from blocking the open, fstat() of the handle decides, and read(2) goes in a loop
// bounded by the bytes read.
#include "platform/regular_file.h"

#include "platform/bounded_read.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stampOf(const struct stat &status)
{
    if (!S_ISREG(status.st_mode))
        return FileStamp();
    return {qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec)};
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd(fd)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int fd;
};

// An open descriptor of a regular file with its stamp, or -1 with the reason.
int openRegular(const QString &path, FileStamp &stamp, QString &failure)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::stat(name.constData(), &status) != 0) {
        failure = lastError();
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = QStringLiteral("not a regular file");
        return -1;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failure = lastError();
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        failure = QStringLiteral("not a regular file");
        return -1;
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    stamp = stampOf(status);
    return fd;
}

} // namespace

RegularFileContents readRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFileContents contents;
    const Descriptor file(openRegular(path, contents.stamp, contents.failure));
    if (file.fd < 0)
        return contents;
    readBounded(contents, maxBytes, [&file](char *into, qint64 room, QString &failure) {
        for (;;) {
            const ssize_t got = ::read(file.fd, into, size_t(room));
            if (got >= 0)
                return qint64(got);
            if (errno != EINTR) {
                failure = lastError();
                return qint64(-1);
            }
        }
    });
    return contents;
}

bool isRegularFile(const QString &path)
{
    FileStamp stamp;
    QString failure;
    return Descriptor(openRegular(path, stamp, failure)).fd >= 0;
}

FileStamp regularFileStamp(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileStamp();
    return stampOf(status);
}
