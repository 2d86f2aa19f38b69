#pragma once

#include <QString>

class QMovie;
class QObject;

// A movie of a GIF file read through the file's frame store (character/frame_store.h) rather than
// decoded from the file at every frame. It keeps the file's name (QMovie::fileName) and, like a
// movie read by Qt's own reader, is invalid for anything that is not a readable GIF.
QMovie *newStoredGifMovie(const QString &path, QObject *parent = nullptr);

// Gives back the frame a stopped movie of this kind holds: QMovie keeps the last frame it read (a
// whole canvas) until it reads another, so every movie that has played would hold one all day.
// The movie reads a 1x1 clear frame instead; started again, it starts from its first frame, as
// a stopped movie does. For a stopped movie that is not shown: nothing is done to one that runs,
// is paused, has not played or does not loop for ever (a movie that plays a set number of times
// counts its plays across a stop).
void releaseStoppedFrame(QMovie *movie);

// From its next read on, the movie holds a clear frame of each frame's size in place of the frame:
// whoever shows it paints its frames from the frame store, which then composes a whole frame only
// where a frame cannot be reached by pasting the kept changes of the steps to it. The frame's
// number, size and delay stay the file's. For a movie of this kind only; others are left alone.
void leaveFramesToStore(QMovie *movie);
