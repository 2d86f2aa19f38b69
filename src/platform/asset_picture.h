#pragma once
// The still pictures among her assets (the bar's icons, the clock picture), read as regular files
// of bounded size and decoded only when their canvas is of a size a picture of hers can have.

#include <QImage>
#include <QPixmap>
#include <QString>

// A picture is shown at most a few hundred pixels wide; these limits leave a user's own pictures
// a wide margin and keep any one file from taking more than 64 MiB of pixels.
inline constexpr qint64 largestPictureFileBytes = 16 * 1024 * 1024;
inline constexpr qint64 largestPicturePixels = 16 * 1024 * 1024;

// The picture at a path relative to the working directory; a null pixmap, as for a missing file,
// when it is no regular file, too large or no picture Qt reads. Logged under tavelin.media.
QPixmap readAssetPicture(const QString &relativePath);
// The same picture as the reader decodes it (for a GIF its first frame), not yet made a pixmap.
QImage readAssetImage(const QString &relativePath);
