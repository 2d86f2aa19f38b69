// The Qt platform she starts on, chosen from the desktop session's variables before Qt starts:
// native Wayland where its compositor answers (with X11 to fall back on), X11 alone, or nothing at
// all; a Wayland name whose socket is gone or refuses counts as no Wayland. Where nothing can
// start, the real program says in one line of its own what it needs and ends with status 1,
// whatever the user chose, never with Qt's abort.
#include "platform/wayland/desktop_session.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using desktopplatform::DesktopSession;

namespace {

// A Unix socket bound at a path, listening or not: a compositor, or what one left behind.
class UnixSocket
{
public:
    UnixSocket(const QByteArray &path, bool listening)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bound = fd >= 0
                && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
                && (!listening || ::listen(fd, 4) == 0);
    }
    ~UnixSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    UnixSocket(const UnixSocket &) = delete;
    UnixSocket &operator=(const UnixSocket &) = delete;
    bool bound = false;

private:
    int fd = -1;
};

} // namespace

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void platformsFollowTheSession_data();
    void platformsFollowTheSession();
    void waylandCountsOnlyWhenItsSocketAnswers_data();
    void waylandCountsOnlyWhenItsSocketAnswers();
    void sentenceNamesWhatTheVariablesHold();
    void noDesktopEndsWithHerOwnLine_data();
    void noDesktopEndsWithHerOwnLine();
};

void TestPlatformChoice::platformsFollowTheSession_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<bool>("waylandAnswers");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("platforms"); // null: nothing to try

    QTest::newRow("wayland with xwayland")
            << QByteArray("wayland-0") << true << QByteArray(":0") << QByteArray("wayland;xcb");
    QTest::newRow("wayland alone")
            << QByteArray("wayland-0") << true << QByteArray() << QByteArray("wayland");
    QTest::newRow("wayland gone, x11 there")
            << QByteArray("wayland-0") << false << QByteArray(":0") << QByteArray("xcb");
    QTest::newRow("plain x11") << QByteArray() << false << QByteArray(":1") << QByteArray("xcb");
    QTest::newRow("wayland gone, no x11")
            << QByteArray("wayland-0") << false << QByteArray() << QByteArray();
    QTest::newRow("nothing") << QByteArray() << false << QByteArray() << QByteArray();
}

void TestPlatformChoice::platformsFollowTheSession()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(bool, waylandAnswers);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platforms);
    const QByteArray chosen = desktopplatform::platformsFor(
            DesktopSession {waylandDisplay, waylandAnswers, display});
    QCOMPARE(chosen, platforms);
    QCOMPARE(chosen.isNull(), platforms.isNull());
}

void TestPlatformChoice::waylandCountsOnlyWhenItsSocketAnswers_data()
{
    QTest::addColumn<QString>("socket"); // "listening", "stale" (a file left behind), "none"
    QTest::addColumn<bool>("absolutePath"); // WAYLAND_DISPLAY a path rather than a name
    QTest::addColumn<bool>("answers");

    QTest::newRow("listening") << "listening" << false << true;
    QTest::newRow("listening, by path") << "listening" << true << true;
    QTest::newRow("left behind") << "stale" << false << false;
    QTest::newRow("no such socket") << "none" << false << false;
}

void TestPlatformChoice::waylandCountsOnlyWhenItsSocketAnswers()
{
    QFETCH(QString, socket);
    QFETCH(bool, absolutePath);
    QFETCH(bool, answers);
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    const QString name = QStringLiteral("wayland-test");
    const QString path = runtimeDir.filePath(name);
    std::unique_ptr<UnixSocket> bound;
    if (socket != QLatin1String("none")) {
        // Bound but never listening: what a compositor that crashed leaves behind.
        bound = std::make_unique<UnixSocket>(QFile::encodeName(path),
                                             socket == QLatin1String("listening"));
        QVERIFY(bound->bound);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(absolutePath ? path : name));
    qputenv("DISPLAY", ":5");
    const DesktopSession session = desktopplatform::currentSession();
    QCOMPARE(session.waylandAnswers, answers);
    QCOMPARE(session.display, QByteArray(":5"));
    QCOMPARE(desktopplatform::platformsFor(session),
             answers ? QByteArray("wayland;xcb") : QByteArray("xcb"));
}

void TestPlatformChoice::sentenceNamesWhatTheVariablesHold()
{
    const QByteArray both
            = desktopplatform::noDesktopSentenceFor(DesktopSession {"wayland-9", false, ":42"});
    QVERIFY2(both.contains("WAYLAND_DISPLAY is \"wayland-9\"")
                     && both.contains("DISPLAY is \":42\""),
             both.constData());
    const QByteArray none = desktopplatform::noDesktopSentenceFor(DesktopSession {});
    QVERIFY2(none.contains("WAYLAND_DISPLAY is not set") && none.contains("DISPLAY is not set"),
             none.constData());
    // A hostile value cannot end the line or drive the terminal.
    const QByteArray odd = desktopplatform::noDesktopSentenceFor(
            DesktopSession {QByteArray("a\nb\x1b[2J"), false, QByteArray(4000, 'x')});
    QVERIFY(!odd.contains('\n') && !odd.contains('\x1b'));
    QVERIFY(odd.size() < 500);
}

void TestPlatformChoice::noDesktopEndsWithHerOwnLine_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value; every other display variable unset
    QTest::addColumn<QByteArray>("named"); // what her line must show

    QTest::newRow("no display at all") << QStringList() << QByteArray("DISPLAY is not set");
    QTest::newRow("stale DISPLAY") << QStringList {"DISPLAY=:97"} << QByteArray("\":97\"");
    QTest::newRow("stale DISPLAY, gone wayland")
            << QStringList {"DISPLAY=:97", "WAYLAND_DISPLAY=wayland-gone"}
            << QByteArray("\"wayland-gone\"");
    QTest::newRow("the user's own platform")
            << QStringList {"QT_QPA_PLATFORM=xcb", "DISPLAY=:97"} << QByteArray("\":97\"");
}

void TestPlatformChoice::noDesktopEndsWithHerOwnLine()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, named);
    QTemporaryDir runtimeDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QProcess pet;
    pet.setProcessEnvironment(env);
    pet.setWorkingDirectory(runtimeDir.path());
    pet.start(QStringLiteral(TAVELIN_BIN), QStringList());
    QVERIFY(pet.waitForFinished(60000));
    const QByteArray said = pet.readAllStandardError();
    QCOMPARE(pet.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(pet.exitCode(), 1);
    QVERIFY2(said.startsWith("tavelin: ") && said.count('\n') == 1, said.constData());
    QVERIFY2(said.contains(named), said.constData());
}

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
