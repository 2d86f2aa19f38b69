#include "platform/pet_per_folder.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

// The socket and its lock live in the user's runtime folder, which no one else may enter; where
// there is none, in the temporary folder under a name with the user's id (the socket itself is
// then made for the user alone).
namespace {

QString privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

} // namespace

namespace petperfolder {

QByteArray userIdentity()
{
    return QByteArray::number(qulonglong(getuid()));
}

QString serverName(const QString &hash)
{
    return privateFolder() + QStringLiteral("/tavelin-") + QString::fromLatin1(userIdentity())
            + QLatin1Char('-') + hash + QStringLiteral(".socket");
}

QString lockPath(const QString &hash)
{
    return privateFolder() + QStringLiteral("/tavelin-") + QString::fromLatin1(userIdentity())
            + QLatin1Char('-') + hash + QStringLiteral(".lock");
}

void allowRunningPetToComeForward() { }

} // namespace petperfolder
