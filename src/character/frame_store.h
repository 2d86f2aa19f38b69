#pragma once

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVector>

#include <memory>

class QImageReader;

// The frames of one GIF, decoded once by Qt's own GIF reader and kept compactly: each frame as the
// rectangle that changed since the frame before it, in indexed colour where that rectangle holds
// 256 colours or fewer. Frame counts, delays, the loop count and where the file stops being
// readable are kept as Qt's reader reports them, so a movie played from the store plays as the
// file does. Frames are composed on demand into canvases shared by all stores; a store whose
// frames were given up (dropFramesAfterFirst) reads those frames from the file again as asked.
// GUI thread only.
class FrameStore
{
public:
    // The live store of a file, shared by every movie of it, or a new one. The file's header is
    // read at the first question; its frames are decoded as asked (decodeNextFrame, or a frame
    // that is needed). Nothing is read here: an image handler is made under the lock of Qt's
    // plugin loader, which a reader opened then would take again.
    static std::shared_ptr<FrameStore> forFile(const QString &path);
    // The live store of a file, or none.
    static std::shared_ptr<FrameStore> find(const QString &path);

    explicit FrameStore(const QString &path);
    ~FrameStore();
    FrameStore(const FrameStore &) = delete;
    FrameStore &operator=(const FrameStore &) = delete;

    // What Qt's reader says of the file before reading a frame.
    bool isReadable();
    int imageCount();
    int loopCount();

    // Whether Qt's reader would offer frame n (its canRead before reading it): frames decoded
    // and the next one as Qt's reader says, which may then fail to read. Decodes up to n - 1
    // when needed.
    bool offersFrame(int n);
    // Frame n as Qt's reader composes it (ARGB32_Premultiplied), or a null image where the file
    // has no readable frame n. Decodes up to n when needed.
    QImage frame(int n);
    // The delay Qt's reader gives after frame n.
    int delayAfter(int n) const;
    // The pixels that differ between frames `from` and `to`, going forward through the loop, as
    // runs along each line (nearby runs joined); the whole frame where that is not known.
    QRegion changedBetween(int from, int to) const;

    // One more frame decoded from the file; false once every frame is.
    bool decodeNextFrame();
    // Gives back what decoding holds between frames (Qt's reader, with the frame it composed, and
    // the frames the next one is compared with), until another frame is decoded: that reads the
    // file again from its start to where decoding stopped. For a movie of which only the first
    // frame is wanted for now, so that every movie's first frame can be ready without every movie
    // holding three whole frames meanwhile.
    void pauseDecoding();
    bool isComplete() const { return opened && !source && !decodingPaused; }
    int decodedFrameCount() const { return frames.size(); }
    // Frames past the first are read from the file again as asked, and the memory they held is
    // given back. For a movie too large to keep whole.
    void dropFramesAfterFirst();
    bool keepsAllFrames() const { return !framesDropped; }
    // Frames are given up as soon as the kept ones take more than this, so a movie too large to
    // keep never holds all it would take. No limit by default.
    void setKeepLimit(qint64 bytes) { keepLimit = bytes; }
    // The bytes the kept frames take.
    qint64 storedBytes() const;

private:
    struct StoredFrame
    {
        QSize size; // of the whole composed frame
        QRect changed; // what differs from the frame before (frame 0: from an empty canvas)
        QRegion changedPixels; // the same, pixel by pixel in runs along each line
        QImage pixels; // the frame over `changed`: Indexed8 or ARGB32_Premultiplied
        // A frame that changes most of the canvas is kept whole instead, and handed out as it is:
        // composing it would cost as much as copying it.
        QImage whole;
        int delay = 0;
    };
    // Frame 0 as it differs from the last frame, for going round the loop.
    StoredFrame wrapToFirst;

    // The file has the time and size it had when the store was made.
    bool fileIsAsItWas() const;
    void open();
    void readCounts();
    bool resumeDecoding();
    bool decodeUpTo(int n);
    void finishDecoding();
    const StoredFrame *stepInto(int n) const; // the patch that turns frame n-1 (cyclic) into n
    int stepsBetween(int from, int to) const; // -1 where the walk needs a frame not kept
    void walk(QImage &canvas, int from, int to) const;
    static void pasteFrame(QImage &canvas, const StoredFrame &frame);
    QImage composeFromEmpty(int n) const;
    QImage readAgainFromFile(int n);

    QString path;
    QDateTime modified;
    qint64 fileSize = 0;
    bool opened = false;
    bool readable = false;
    bool countsRead = false;
    int reportedImageCount = 0;
    int reportedLoopCount = 0;
    QVector<StoredFrame> frames; // every frame decoded so far
    bool lastFrameFails = false; // Qt's reader offers a frame after the last one but cannot read it
    bool framesDropped = false;
    qint64 keepLimit = -1;
    std::unique_ptr<QImageReader> source; // until every frame is decoded, unless paused
    bool decodingPaused = false;
    QImage previous; // the last frame decoded, while decoding
    QImage first; // frame 0, while decoding
    std::unique_ptr<QImageReader> again; // dropped frames, read again in order
    int againNext = 0;
};
