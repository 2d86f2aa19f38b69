#include "platform/regular_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open descriptor of a regular file, or -1 with the reason. Only a path that stat() already
// calls a regular file is opened, so no device is ever opened (opening some has effects of its
// own); O_NONBLOCK keeps a FIFO swapped in after that from blocking the open, and fstat() of the
// handle decides.
int openRegular(const QString &path, QString &refusal, struct stat &status)
{
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &status) != 0) {
        refusal = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        refusal = QStringLiteral("not a regular file");
        return -1;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refusal = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        refusal = QStringLiteral("not a regular file");
        return -1;
    }
    return fd;
}

} // namespace

bool isRegularFile(const QString &path)
{
    QString refusal;
    struct stat status;
    const int fd = openRegular(path, refusal, status);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

RegularFileRead readRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFileRead result;
    struct stat status;
    const int fd = openRegular(path, result.refusal, status);
    if (fd < 0)
        return result;
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    if (status.st_size > maxBytes) {
        ::close(fd);
        result.refusal = tooLarge;
        return result;
    }
    // The size is a hint for the buffer only; what read() gives decides.
    constexpr qint64 chunkBytes = 64 * 1024;
    QByteArray bytes;
    bytes.reserve(int(qMin<qint64>(status.st_size, maxBytes)));
    qint64 total = 0;
    for (;;) {
        const qint64 room = qMin(chunkBytes, maxBytes + 1 - total);
        bytes.resize(int(total + room));
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.refusal = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return result;
        }
        total += got;
        if (got == 0)
            break;
        if (total > maxBytes) {
            ::close(fd);
            result.refusal = tooLarge;
            return result;
        }
    }
    ::close(fd);
    bytes.resize(int(total));
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}
