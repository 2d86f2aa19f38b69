/*
 * Maps one reading of the player to an action, keeping no state between polls.
 */
#include "media/track_repeat.h"

TrackPollAction trackPollAction(QMediaPlayer::MediaStatus status, QMediaPlayer::Error error,
                                qint64 position, qint64 duration)
{
    // Tested first: an error at EndOfMedia stops the track instead of replaying it.
    if (error != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia
        || status == QMediaPlayer::NoMedia)
        return TrackPollAction::Stop;
    if (status == QMediaPlayer::EndOfMedia || (duration > 0 && position >= duration))
        return TrackPollAction::PlayAgain;
    return TrackPollAction::Leave;
}
