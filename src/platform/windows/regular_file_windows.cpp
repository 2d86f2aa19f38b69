// Regular files on Windows: CreateFile, then GetFileType and the handle's attributes, so a pipe,
// a device (NUL, CON, COM1) or a folder is refused; the file is shared for reading, writing and
// deleting, so the user can replace or rename it meanwhile, and ReadFile goes in a loop bounded by
// the bytes read.
#include <windows.h>

#include "platform/regular_file.h"

#include "platform/bounded_read.h"

#include <QDir>

#include <string>

namespace {

// 100 ns intervals since 1601, as nanoseconds since 1970.
qint64 nsecSinceEpoch(const FILETIME &time)
{
    const qint64 intervals = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (intervals - 116444736000000000LL) * 100;
}

FileStamp stampOf(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME &written)
{
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return FileStamp();
    return {(qint64(sizeHigh) << 32) | sizeLow, nsecSinceEpoch(written)};
}

QString lastError()
{
    return QStringLiteral("Windows error %1").arg(::GetLastError());
}

std::wstring nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

class Handle
{
public:
    explicit Handle(HANDLE handle)
        : handle(handle)
    {
    }
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    const HANDLE handle;
};

// A handle of a file on disk with its stamp, or INVALID_HANDLE_VALUE with the reason. A folder
// does not open without FILE_FLAG_BACKUP_SEMANTICS; a device name or a pipe opens as a handle
// that GetFileType does not call a disk file.
HANDLE openRegular(const QString &path, FileStamp &stamp, QString &failure)
{
    const HANDLE file = ::CreateFileW(nativeName(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure = lastError();
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information {};
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &information))
        stamp = stampOf(information.dwFileAttributes, information.nFileSizeHigh,
                        information.nFileSizeLow, information.ftLastWriteTime);
    if (!stamp.exists()) {
        ::CloseHandle(file);
        failure = QStringLiteral("not a regular file");
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

} // namespace

RegularFileContents readRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFileContents contents;
    const Handle file(openRegular(path, contents.stamp, contents.failure));
    if (file.handle == INVALID_HANDLE_VALUE)
        return contents;
    readBounded(contents, maxBytes, [&file](char *into, qint64 room, QString &failure) {
        DWORD got = 0;
        if (!::ReadFile(file.handle, into, DWORD(room), &got, nullptr)) {
            failure = lastError();
            return qint64(-1);
        }
        return qint64(got);
    });
    return contents;
}

bool isRegularFile(const QString &path)
{
    FileStamp stamp;
    QString failure;
    return Handle(openRegular(path, stamp, failure)).handle != INVALID_HANDLE_VALUE;
}

FileStamp regularFileStamp(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(nativeName(path).c_str(), GetFileExInfoStandard, &data))
        return FileStamp();
    return stampOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                   data.ftLastWriteTime);
}
