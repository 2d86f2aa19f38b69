/*
 * Answers the suites' questions about threads and files from Linux's /proc and POSIX calls.
 * currentThreadId() gives the kernel id under which threadIsAsleep() finds a thread's entry. The
 * thread lists are read entry by entry while threads may come and go, so they are no exact
 * snapshot.
 */
#include "test_platform.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testplatform {

long currentThreadId()
{
    return long(syscall(SYS_gettid));
}

int threadsOfClass(const char *className)
{
    // The kernel keeps 15 bytes of a thread's name.
    const QByteArray name = QByteArray(className).left(15);
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // trimmed() drops the newline that ends comm. A thread that ended since the listing is not
        // counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

bool threadIsAsleep(long threadId)
{
    QFile stat(QString("/proc/self/task/%1/stat").arg(threadId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the name in parentheses: 'R' running or runnable, 'S' asleep.
    const int nameEnd = line.lastIndexOf(')');
    // The last ')' counts because a name may hold one itself: in "12 (a) b) S" it is at 8 and the
    // state at 10. Any state but 'S' gives false, as does a thread that is gone.
    return nameEnd >= 0 && nameEnd + 2 < line.size() && line.at(nameEnd + 2) == 'S';
}

QStringList rawListing(const QString &folder)
{
    QStringList names;
    // A folder that cannot be opened gives the same empty list as an empty one.
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (dirent *entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    closedir(dir);
    return names;
}

QChar assetPathSeparator()
{
    return QLatin1Char('/');
}

bool fileNamesAreBytes()
{
    return true;
}

bool fileLinksAreFollowed()
{
    return true;
}

bool runningUnderWine()
{
    return false;
}

QString refusedFileNameCharacters()
{
    return QString();
}

QStringList threadNames()
{
    QStringList names;
    for (const QString &task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

bool makeFifo(const QString &path)
{
    // Fails when something already exists at path; the umask may narrow the mode.
    return mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

QString unreadableRegularFile()
{
    return QStringLiteral("/proc/self/mem");
}

} // namespace testplatform
