/*
 * Writes a player's history and present condition as one line of text, turning enum values into
 * their names through Qt's meta-object.
 */
#include "player_report.h"

#include <QMediaPlayer>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QStringList>

namespace testsupport {

namespace {

// QMediaPlayer declares its enums with Q_ENUMS, so they are looked up by name.
QString nameOf(const char *enumName, int value)
{
    const QMetaObject &meta = QMediaPlayer::staticMetaObject;
    const QMetaEnum enumerator = meta.enumerator(meta.indexOfEnumerator(enumName));
    // A value without a key gives a null pointer, which becomes an empty string here.
    return QString::fromLatin1(enumerator.valueToKey(value));
}

} // namespace

QString playerReport(const QMediaPlayer &player, const QSignalSpy &statuses)
{
    QStringList seen;
    for (const QList<QVariant> &args : statuses)
        seen << nameOf("MediaStatus", args.at(0).value<QMediaPlayer::MediaStatus>());
    // The three texts go in together as %1 to %3; the numbers then take %4 and %5.
    return QStringLiteral("%1; now %2, %3, at %4 of %5 ms")
            .arg(seen.isEmpty() ? QStringLiteral("no status change") : seen.join(' '),
                 nameOf("MediaStatus", player.mediaStatus()), nameOf("State", player.state()))
            .arg(player.position())
            .arg(player.duration());
}

} // namespace testsupport
