#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

#include <optional>

namespace assetkit {

struct GifFrame
{
    QImage image; // every frame of one movie has the same size
    int delayMsec = 100;
    // False: the frame's control block names no transparent colour, so every pixel of the
    // rectangle it stores is written. The frame must then paint all of that rectangle, and the
    // frame after it must not make any of its pixels transparent (only a disposal can, and
    // players clear an opaque frame to a colour of their choosing).
    bool transparency = true;
};

// How the file is laid out. The defaults write what writeGif without options always wrote;
// the others make the kinds of file other programs write, each valid GIF.
struct GifOptions
{
    // The NETSCAPE2.0 loop count: 0 loops for ever, n > 0 plays the movie n more times after the
    // first; no value writes no loop extension at all, so players show the movie once.
    std::optional<int> loopCount = 0;
    // Each frame carries a colour table of its own, holding just the colours it stores, and the
    // file has no global one.
    bool localColourTables = false;
    // Each frame's rows are stored in the four interlace passes.
    bool interlaced = false;
    // False: each frame's LZW stream starts straight with a pixel code, no clear code first.
    bool leadingClearCode = true;
    // Delays below 20 ms are written as they are (0 as 0) instead of as 20 ms.
    bool allowZeroDelay = false;
};

// What the writer stored: each frame's rectangle on the canvas and the palette's size.
struct GifStats
{
    QVector<QRect> frameRects;
    int colours = 0;
};

// Writes a looping animated GIF laid out as the defaults of GifOptions say. Pixels with alpha below
// 128 become transparent; all frames share one palette of up to 255 colours. The first frame covers
// the whole canvas; every later frame stores only the rectangle that changed since the one before
// (and, after a frame whose disposal cleared pixels that vanish, what is painted in that frame's
// rectangle), so a player decodes little. Delays below 20 ms become 20 ms: players read shorter
// ones as 100 ms. Returns false and sets *error when the file cannot be written whole (a write or
// the close failing, a full disk), and for a canvas over 65535 pixels a side or a delay over
// 65535 cs, which GIF cannot hold; the path then keeps what it held before. Fills *stats when
// given.
bool writeGif(const QString &path, const QVector<GifFrame> &frames, QString *error = nullptr,
              GifStats *stats = nullptr);

// The same frames, laid out as the options say.
bool writeGif(const QString &path, const QVector<GifFrame> &frames, const GifOptions &options,
              QString *error = nullptr, GifStats *stats = nullptr);

} // namespace assetkit
