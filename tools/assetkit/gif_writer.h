#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

namespace assetkit {

struct GifFrame
{
    QImage image; // every frame of one movie has the same size
    int delayMsec = 100;
};

// What the writer stored: each frame's rectangle on the canvas and the palette's size.
struct GifStats
{
    QVector<QRect> frameRects;
    int colours = 0;
};

// Writes a looping animated GIF. Pixels with alpha below 128 become transparent; all frames share
// one palette of up to 255 colours. The first frame covers the whole canvas; every later frame
// stores only the rectangle that changed since the one before (and, after a frame whose disposal
// cleared pixels that vanish, what is painted in that frame's rectangle), so a player decodes
// little. Delays below 20 ms become 20 ms: players read shorter ones as 100 ms.
// Returns false and sets *error when the file cannot be written; fills *stats when given.
bool writeGif(const QString &path, const QVector<GifFrame> &frames, QString *error = nullptr,
              GifStats *stats = nullptr);

} // namespace assetkit
