#pragma once
// What every backend of regular_file.h does alike once it holds an open regular file: the limit
// on its size, checked before a byte is read, and the read loop that counts the bytes actually
// read, so a file that grows past the limit meanwhile is refused too.

#include "platform/regular_file.h"

#include <functional>

// Reads up to `room` bytes into `into`: the count read, 0 at the end of the file, or -1 with the
// reason in `failure`.
using ChunkReader = std::function<qint64(char *into, qint64 room, QString &failure)>;

// Fills contents.bytes from readChunk, given contents.stamp of the open file; on any failure the
// bytes are dropped and contents.failure says why.
void readBounded(RegularFileContents &contents, qint64 maxBytes, const ChunkReader &readChunk);
