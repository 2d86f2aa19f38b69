#pragma once

#include <QImage>
#include <QString>
#include <QVector>

namespace assetkit {

struct GifFrame
{
    QImage image; // every frame of one movie has the same size
    int delayMsec = 100;
};

// Writes a looping animated GIF. Pixels with alpha below 128 become transparent; all frames share
// one palette of up to 255 colours. The first frame covers the whole canvas; every later frame
// stores only the rectangle that changed since the one before, so a player decodes little.
// Returns false and sets *error when the file cannot be written.
bool writeGif(const QString &path, const QVector<GifFrame> &frames, QString *error = nullptr);

} // namespace assetkit
