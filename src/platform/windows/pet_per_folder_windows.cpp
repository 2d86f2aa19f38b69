#include <windows.h>

#include "platform/pet_per_folder.h"

#include <QDir>

// A named pipe: the pipes of every user share one name space, so the name carries the user's.
// The lock lives in the user's own temporary folder.
namespace petperfolder {

QByteArray userIdentity()
{
    return qgetenv("USERDOMAIN") + '\\' + qgetenv("USERNAME");
}

QString serverName(const QString &hash)
{
    return QStringLiteral("tavelin-") + hash;
}

QString lockPath(const QString &hash)
{
    return QDir::tempPath() + QStringLiteral("/tavelin-") + hash + QStringLiteral(".lock");
}

void allowRunningPetToComeForward()
{
    AllowSetForegroundWindow(ASFW_ANY);
}

void beforeComingForward() { }

} // namespace petperfolder
