#include "test_platform.h"

#include <QDir>

#include <chrono>
#include <thread>

#include <windows.h>
#include <tlhelp32.h>

namespace testplatform {

long currentThreadId()
{
    return long(GetCurrentThreadId());
}

int threadsOfClass(const char *)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

namespace {

// Kernel and user time of a thread, in 100 ns units; -1 when it cannot be read.
long long cpuTime(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return -1;
    const auto ticks = [](const FILETIME &t) {
        return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return ticks(kernel) + ticks(user);
}

} // namespace

bool threadIsAsleep(long threadId)
{
    // Windows has no call that says a thread's scheduling state; a thread that spends (almost) no
    // CPU time over 50 ms is waiting, whereas a spinning one spends most of it.
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, DWORD(threadId));
    if (!thread)
        return false;
    const long long before = cpuTime(thread);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long long after = cpuTime(thread);
    CloseHandle(thread);
    constexpr long long fiveMsec = 50000;
    return before >= 0 && after >= 0 && after - before < fiveMsec;
}

QStringList rawListing(const QString &folder)
{
    QStringList names;
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = QDir::toNativeSeparators(folder + "/*").toStdWString();
    HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name != "." && name != "..")
            names.append(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

QChar assetPathSeparator()
{
    return QLatin1Char('\\');
}

bool fileNamesAreBytes()
{
    return false;
}

bool fileLinksAreFollowed()
{
    return false;
}

QStringList threadNames()
{
    return {};
}

bool makeFifo(const QString &)
{
    return false;
}

bool runningUnderWine()
{
    // Wine's ntdll exports its version; Windows' has no such function.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

QString refusedFileNameCharacters()
{
    // ':' is left out: "a:b" names the stream b of the file a on NTFS, and opening it succeeds.
    QString refused = QStringLiteral("<>\"|?*");
    for (ushort control = 1; control < 32; ++control)
        refused += QChar(control);
    return refused;
}

QString unreadableRegularFile()
{
    // Wine opens the files of its Z: drive, the Unix root, with the Unix calls of this process.
    return runningUnderWine() ? QStringLiteral("Z:\\proc\\self\\mem") : QString();
}

} // namespace testplatform
