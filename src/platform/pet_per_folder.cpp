#include "platform/pet_per_folder.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

// How long a later start waits for the running pet's socket; it answers from its event loop,
// which the farewell's one-second pause may hold up.
constexpr int answerMsec = 3000;

QString folderHash(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(petperfolder::userIdentity());
    hash.addData("\n");
    hash.addData(folder.toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(24));
}

} // namespace

PetPerFolder::PetPerFolder(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_serverName(petperfolder::serverName(folderHash(folder)))
{
}

bool PetPerFolder::anotherPetRuns()
{
    // Two starts at the same moment: the second waits until the first listens, then finds her.
    QLockFile lock(petperfolder::lockPath(folderHash(m_folder)));
    lock.setStaleLockTime(answerMsec * 3);
    const bool locked = lock.tryLock(answerMsec * 2);
    if (askRunningPetToComeForward())
        return true;
    if (locked)
        listen();
    return false;
}

bool PetPerFolder::askRunningPetToComeForward() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(answerMsec))
        return false;
    petperfolder::allowRunningPetToComeForward();
    socket.write("come forward\n");
    socket.waitForBytesWritten(answerMsec);
    socket.disconnectFromServer();
    return true;
}

void PetPerFolder::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Under the lock, with no one answering: what is left of the name is a crashed pet's.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server->nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            caller->disconnectFromServer();
            emit startedAgain();
        }
    });
}
