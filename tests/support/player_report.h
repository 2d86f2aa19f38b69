#pragma once

#include <QString>

class QMediaPlayer;
class QSignalSpy;

namespace testsupport {

// What a player went through and where it stands, for the message of a wait that ran out: the
// media statuses a spy on mediaStatusChanged caught, then the player's status, state, position
// and duration ("LoadingMedia LoadedMedia BufferedMedia; now BufferedMedia, PlayingState, at
// 1200 of 1500 ms").
QString playerReport(const QMediaPlayer &player, const QSignalSpy &statuses);

} // namespace testsupport
