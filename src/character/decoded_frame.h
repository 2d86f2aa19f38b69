#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// A frame as Qt's GIF reader decodes it, before the frame store keeps it: the canvas the reader
// will decode a file's frames into, known from the file's first bytes before any frame is
// decoded, and the conversion of a decoded frame to the format every canvas has. Pure functions
// on the data given; any thread.
namespace framepath {

// The format of every composed frame and canvas.
constexpr QImage::Format canvasFormat = QImage::Format_ARGB32_Premultiplied;

// The canvas Qt's GIF reader decodes every frame into, from the file's first bytes: the logical
// screen, or where the screen says 0, the first image's right and bottom edges (as its decoder
// does; it believes every other screen size a GIF can hold). Invalid where the bytes end before
// that is known, or hold no GIF signature.
QSize gifCanvasSize(const QByteArray &bytes);

// True where the bytes begin with a GIF's signature. Qt's GIF reader does not look at it: asked
// whether it can read any other bytes, it decodes them as a GIF of whatever canvas they happen to
// claim before it answers.
bool hasGifSignature(const QByteArray &bytes);

// The frame in canvasFormat; a null image where the converted frame cannot be allocated. Never
// goes through Qt's threaded conversion.
QImage inCanvasFormat(const QImage &image);

} // namespace framepath
