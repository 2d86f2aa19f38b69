#pragma once

#include <QString>
#include <QStringList>

// What the suites ask of the operating system itself, one source file per system.
namespace testplatform {

// The system's id of the calling thread (Linux: the kernel's tid; Windows: GetCurrentThreadId).
long currentThreadId();

// True when the thread with that id is asleep, not running or ready to run. Linux reads the
// scheduler state from /proc; Windows sees whether the thread spent CPU time over a short while.
bool threadIsAsleep(long threadId);

// The threads of this process that a QThread subclass runs, by its class name. Linux reads the
// name Qt gives each thread; Windows keeps none for a MinGW build, so there every thread of the
// process counts, and only a count that does not grow says that none is left behind.
int threadsOfClass(const char *className);

// The names in a folder in the order the file system yields them, which need not be sorted.
QStringList rawListing(const QString &folder);

// The separator between the parts of an asset path as the program writes it: '\' on Windows.
QChar assetPathSeparator();

// True for a Windows program running under Wine, whose DirectShow (quartz) and winmm differ from
// Windows' in ways the suites name where they meet them.
bool runningUnderWine();

// True where a file name is a string of bytes that need not be text in any encoding (Linux);
// false where names are UTF-16 (Windows).
bool fileNamesAreBytes();

// True where QFile::link makes a link the file system follows (a symbolic link), false where it
// makes a shortcut file (Windows' .lnk).
bool fileLinksAreFollowed();

// The names the system gives the threads of this process (Linux: each task's comm, cut to 15
// bytes), in no order; empty where it keeps none that can be read (Windows).
QStringList threadNames();

// Makes a named pipe (FIFO) at path; false where the file system has none (Windows).
bool makeFifo(const QString &path);

// A regular file that opens but whose reads fail. Linux: /proc/self/mem, the process's own memory,
// where a read at offset 0 (never mapped) fails with EIO; under Wine the same file through its Z:
// drive; none (empty) on Windows itself.
QString unreadableRegularFile();

// Characters the file system refuses in a file name (besides '/' and NUL, refused everywhere).
QString refusedFileNameCharacters();

} // namespace testplatform
