#pragma once
// The repeat poll's decision: what it does with the track player as it finds it.

#include <QMediaPlayer>

enum class TrackPollAction {
    Leave, // playing, paused, loading or stopped by the user: nothing to do
    PlayAgain, // the track has ended: it starts again from the beginning
    Stop // the track cannot play: stopped once, shown stopped, and not tried again by the poll
};

// A track has ended at EndOfMedia (DirectShow may leave its position short of the duration
// there), or once its position has reached a known duration (GStreamer leaves position ==
// duration). A track that cannot play (InvalidMedia, an error, or no media because its file was
// refused) reports position == duration == 0, which must not count as its end: play() would then
// fail again every second.
TrackPollAction trackPollAction(QMediaPlayer::MediaStatus status, QMediaPlayer::Error error,
                                qint64 position, qint64 duration);
