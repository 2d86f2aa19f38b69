/*
 * Reads a file in chunks of up to 64 KiB, growing the buffer before each read and trimming it to
 * the count received.
 */
#include "platform/bounded_read.h"

void readBounded(RegularFileContents &contents, qint64 maxBytes, const ChunkReader &readChunk)
{
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    if (contents.stamp.size > maxBytes) {
        contents.failure = tooLarge;
        return;
    }
    constexpr qint64 chunk = 64 * 1024;
    for (;;) {
        // The extra byte exposes an overrun: with a limit of 10, the first room is 11, and an
        // eleventh byte means too large.
        const qint64 room = qMin(chunk, maxBytes + 1 - contents.bytes.size());
        const int at = contents.bytes.size();
        contents.bytes.resize(at + int(room));
        const qint64 got = readChunk(contents.bytes.data() + at, room, contents.failure);
        contents.bytes.resize(at + int(qMax<qint64>(got, 0)));
        if (got < 0)
            break;
        if (contents.bytes.size() > maxBytes) {
            contents.failure = tooLarge;
            break;
        }
        if (got == 0)
            break;
    }
    if (!contents.isRead())
        contents.bytes.clear();
}
