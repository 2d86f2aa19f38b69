#include <windows.h>

#include "platform/regular_file.h"

#include <QDir>

#include <string>

namespace {

QString lastError()
{
    return QStringLiteral("Windows error %1").arg(::GetLastError());
}

// A handle of a file on disk, or INVALID_HANDLE_VALUE with the reason. A folder does not open
// without FILE_FLAG_BACKUP_SEMANTICS; a device name (NUL, CON, COM1) or a pipe opens as a handle
// that GetFileType does not call a disk file.
HANDLE openRegular(const QString &path, QString &refusal)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Shared as widely as reading allows, so she never keeps a user from replacing the file.
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        refusal = lastError();
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(file);
        refusal = QStringLiteral("not a regular file");
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

} // namespace

bool isRegularFile(const QString &path)
{
    QString refusal;
    const HANDLE file = openRegular(path, refusal);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

RegularFileRead readRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFileRead result;
    const HANDLE file = openRegular(path, result.refusal);
    if (file == INVALID_HANDLE_VALUE)
        return result;
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size) || size.QuadPart > maxBytes) {
        ::CloseHandle(file);
        result.refusal = tooLarge;
        return result;
    }
    // The size is a hint for the buffer only; what ReadFile gives decides.
    constexpr qint64 chunkBytes = 64 * 1024;
    QByteArray bytes;
    bytes.reserve(int(size.QuadPart));
    qint64 total = 0;
    for (;;) {
        const qint64 room = qMin(chunkBytes, maxBytes + 1 - total);
        bytes.resize(int(total + room));
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + total, DWORD(room), &got, nullptr)) {
            result.refusal = lastError();
            ::CloseHandle(file);
            return result;
        }
        total += got;
        if (got == 0)
            break;
        if (total > maxBytes) {
            ::CloseHandle(file);
            result.refusal = tooLarge;
            return result;
        }
    }
    ::CloseHandle(file);
    bytes.resize(int(total));
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}
