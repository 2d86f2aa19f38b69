#pragma once

#include <QString>

class QMovie;
class QObject;

// A movie of a GIF file read through the file's frame store (character/frame_store.h) rather than
// decoded from the file at every frame. It keeps the file's name (QMovie::fileName) and, like a
// movie read by Qt's own reader, is invalid for anything that is not a readable GIF.
QMovie *newStoredGifMovie(const QString &path, QObject *parent = nullptr);
