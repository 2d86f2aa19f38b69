#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One pet per pack folder. The first start for a folder listens on a local socket whose name is
// made from the folder's canonical path (hashed, with the user's identity); a later start for the
// same folder finds her there, asks her to come to the front and ends. Pets of other folders
// have other names and run side by side. A socket left behind by a pet that crashed answers no
// one and is replaced.
class PetPerFolder : public QObject
{
    Q_OBJECT

public:
    explicit PetPerFolder(const QString &folder, QObject *parent = nullptr);

    // True when a pet of this folder already runs: she has been asked to come to the front.
    // Otherwise this process is the folder's pet from now on, and each later start for the
    // folder emits startedAgain. Where the socket cannot be made, she runs as if alone.
    bool anotherPetRuns();

    QString folder() const { return m_folder; }

signals:
    void startedAgain();

private:
    bool askRunningPetToComeForward() const;
    void listen();

    QString m_folder;
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

// What each platform's backend provides (src/platform/<backend>/pet_per_folder_*.cpp).
namespace petperfolder {

// Who runs the pet: a pet of another user is never found.
QByteArray userIdentity();
// The local server's name for a hash: on POSIX a socket path in a folder private to the user, on
// Windows a pipe name.
QString serverName(const QString &hash);
// Where the lock that serialises two starts at the same moment lives, for a hash.
QString lockPath(const QString &hash);
// Said by a later start just before it asks: Windows gives the foreground only to a process that
// the process in the foreground allows.
void allowRunningPetToComeForward();
// Said by the running pet just before her window asks to be activated: on X11 a window manager
// refuses an activation that carries a time from before the user's last action elsewhere, so
// the request carries the time of now.
void beforeComingForward();

} // namespace petperfolder
