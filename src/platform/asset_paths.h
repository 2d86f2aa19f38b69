#pragma once

#include <QString>
#include <QUrl>

// Asset paths are relative to the working directory. These helpers keep the one place where the
// platforms differ: how a category folder under music/ and the clips in it are written.

// The folder of a clip category, such as "laugh": "music\laugh" on Windows, "music/laugh"
// elsewhere.
QString categoryFolder(const QString &category);
// A clip's path: the category folder, the platform's separator and the file name.
QString clipPath(const QString &folder, const QString &fileName);

// Resolves a relative asset path against the working directory of this moment.
QString assetFilePath(const QString &relativePath);
// The local-file URL of a sound for the media backend; a relative file: URL would not open there.
// Empty, so the player plays nothing as for a missing file, unless the path names a regular file
// or a link to one: the backend's open() of a FIFO would block the GUI thread for good, and a
// device such as /dev/zero never ends.
QUrl assetUrl(const QString &relativePath);
