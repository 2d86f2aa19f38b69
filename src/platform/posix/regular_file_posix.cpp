// Regular files on POSIX systems: open(O_NONBLOCK) and fstat, so a FIFO opens at once and is
// refused, and read(2) in a loop bounded by the bytes read.
#include "platform/regular_file.h"

#include <QFile>

#include <cerrno>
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

} // namespace

RegularFileContents readRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFileContents contents;
    const QByteArray name = QFile::encodeName(path);
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
        contents.failure = QStringLiteral("missing");
        return contents;
    }
    contents.stamp = stampOf(status);
    if (!contents.stamp.exists()) {
        contents.failure = QStringLiteral("not a regular file");
        return contents;
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    constexpr qint64 chunk = 64 * 1024;
    for (;;) {
        const qint64 room = qMin(chunk, maxBytes + 1 - contents.bytes.size());
        const int at = contents.bytes.size();
        contents.bytes.resize(at + int(room));
        const ssize_t got = ::read(file.fd, contents.bytes.data() + at, size_t(room));
        if (got < 0 && errno == EINTR) {
            contents.bytes.resize(at);
            continue;
        }
        contents.bytes.resize(at + int(qMax<ssize_t>(got, 0)));
        if (got < 0) {
            contents.failure = QStringLiteral("not readable");
            break;
        }
        if (contents.bytes.size() > maxBytes) {
            contents.failure = QStringLiteral("larger than %1 bytes").arg(maxBytes);
            break;
        }
        if (got == 0)
            break;
    }
    if (!contents.isRead())
        contents.bytes.clear();
    return contents;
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
