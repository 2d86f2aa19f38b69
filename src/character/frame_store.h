#pragma once

#include "character/keep_budget.h"
#include "platform/regular_file.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVector>

#include <memory>

class BufferedGif;

// The store of one GIF file: its frames, decoded once by Qt's own GIF reader and kept compactly
// (character/frame_patch.h: each frame as what changed since the one before), and where its
// decoding is (one Decoding state). Frame counts, delays, the loop count and where the file stops
// being readable are kept as Qt's reader reports them, so a movie played from the store plays as
// the file does. Frames are composed on demand on the shared canvases (character/canvas_pool.h);
// a store whose frames were given up (dropFramesAfterFirst) reads those frames from the file
// again as asked.
// The file is read whole and closed each time the store reads it: no file stays open, and frames
// are only ever read again from the file they came from. A store that must read its file again
// (frames given up, or decoding paused) and finds it written anew forgets every frame and goes on
// from the new file, so what it gives from then on is the new file's, never a mixture.
// What it decodes is bounded: a movie whose canvas is larger than largestCanvasPixels, whose file
// is larger than largestFileBytes, or for which a frame cannot be allocated, is unreadable, and
// decodeNextFrame decodes one frame a call. GUI thread only (asserted in debug builds).
class FrameStore
{
public:
    // The live store of a file, shared by every movie of it, or a new one. The file is read and
    // checked at the first question; its frames are decoded as asked (decodeNextFrame, or a frame
    // that is needed). Nothing is read here: an image handler is made under the lock of Qt's
    // plugin loader, which a reader opened then would take again.
    static std::shared_ptr<FrameStore> forFile(const QString &path);
    // The live store of a file, or none.
    static std::shared_ptr<FrameStore> find(const QString &path);

    // Larger canvases are unreadable. Qt's GIF reader decodes every frame into a whole canvas, and
    // the store goes over it twice more (conversion and differences). The worst frame, each pixel
    // changed, takes 9 ms at 720x600 and 98 ms at 2048x2048 on the development machine; at three
    // times the label's area (1280x1000 fits) 32 to 50 ms (bench_frame_store:
    // frame_store_worst_frame_*), so one turn of decoding stays within about one 80 ms frame
    // interval on a busy machine. Her movies are 720x600.
    static constexpr qint64 largestCanvasPixels = 3 * 720 * 600;
    // Larger files are unreadable: the demo pack's largest movie takes under 1 MB, an idle loop
    // of 3,000 whole-canvas frames 8 MB. A movie whose frames are read again holds its file's
    // bytes as it plays, within the resident memory she is allowed.
    static constexpr qint64 largestFileBytes = 16 * 1024 * 1024;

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
    // The size of frame n, decoded up to it when needed; invalid where the file has no readable
    // frame n. What a movie whose frames are painted from the store shows in their place.
    QSize frameSize(int n);
    // Whether frame `to` can be painted over frame `from` from the kept changes of the few steps
    // between them (forward through the loop), with no whole frame composed.
    bool keepsStepsBetween(int from, int to) const;
    // The rectangles those steps paste, in the frame's coordinates.
    QRegion stepRectangles(int from, int to) const;
    // Pastes the kept change of each step from `from` to `to` in turn onto `target`, whose pixel
    // `frameAt` is the frame's top left, within `clip` (the target's coordinates). Where the
    // target held frame `from` (or `to`) outside stepRectangles, it holds frame `to` within
    // `clip` after, whatever it held inside them. Only where keepsStepsBetween.
    void pasteSteps(QImage &target, const QPoint &frameAt, int from, int to,
                    const QRect &clip) const;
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
    bool isComplete() const { return decoding == Decoding::Complete; }
    int decodedFrameCount() const { return frames.size(); }
    // Frames past the first are read from the file again as asked, and the memory they held is
    // given back. For a movie too large to keep whole.
    void dropFramesAfterFirst();
    bool keepsAllFrames() const { return !framesDropped; }
    // Gives back what reading dropped frames again holds between frames (the file's bytes, Qt's
    // reader and the frame it composed), until another dropped frame is asked for: that reads the
    // file again from its start. For a movie that leaves the screen halfway through a loop.
    void putReadingAside();
    // How many frames reading dropped frames again has decoded so far: once a frame a loop where
    // the movie plays in order.
    int framesReadAgain() const { return readAgainCount; }
    // Frames are given up as soon as the kept ones take more than the budget leaves this store,
    // so a movie too large to keep never holds all it would take; stores of a lesser claim give
    // theirs up first (KeepBudget). No limit without a budget.
    void setKeepBudget(std::shared_ptr<KeepBudget> budget,
                       KeepBudget::Claim claim = KeepBudget::Claim::WhileItFits);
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

    // Where decoding is; frames decoded so far are kept in every state but Unreadable.
    enum class Decoding {
        NotOpened, // nothing read yet
        Unreadable, // no frame can come: no GIF, over a limit, or a frame that cannot be allocated
        Running, // the reader is at the frame after the last one decoded
        Paused, // the reader is given back until another frame is decoded (the first too)
        Complete, // every frame is decoded; the file is not read again
    };

    // The file has the time and size it had when the store read it first.
    bool fileIsAsItWas() const;
    void open();
    // Qt's reader over the file read again; none where it has been written anew since (the store
    // has then started again from the new file) or cannot be read.
    std::unique_ptr<BufferedGif> readFileAgain();
    void startAgainFromNewFile();
    void becomeUnreadable(const QString &why);
    void forgetFrames(); // and all that decoding holds
    void readCounts();
    bool resumeDecoding();
    bool decodeUpTo(int n);
    void finishDecoding();
    void settleBudget(); // after the kept frames grew
    bool prepareReadingAgain(int n);
    const StoredFrame *stepInto(int n) const; // the patch that turns frame n-1 (cyclic) into n
    int stepsBetween(int from, int to) const; // -1 where the walk needs a frame not kept
    void walk(QImage &canvas, int from, int to) const;
    static void pasteFrame(QImage &canvas, const StoredFrame &frame);
    QImage composeFromEmpty(int n) const;
    QImage readAgainFromFile(int n);

    QString path;
    FileStamp stamp; // of the file as first read
    Decoding decoding = Decoding::NotOpened;
    bool countsRead = false;
    int reportedImageCount = 0;
    int reportedLoopCount = 0;
    QVector<StoredFrame> frames; // every frame decoded so far
    bool lastFrameFails = false; // Qt's reader offers a frame after the last one but cannot read it
    bool framesDropped = false;
    // Set where the store started again from a new file: the frame a movie showed before may
    // have nothing in common with the new ones, so the next change asked for is the whole frame.
    mutable bool changesForgotten = false;
    std::shared_ptr<KeepBudget> budget;
    std::unique_ptr<BufferedGif> source; // while Running
    QImage previous; // the last frame decoded, while decoding
    QImage first; // frame 0, while decoding
    // Dropped frames, read again in order from the file read again for this loop.
    std::unique_ptr<BufferedGif> again;
    int againNext = 0;
    // The dropped frame read again last, kept until another is: a step asks for its frame more
    // than once (its paint, the window's shape), and the reading has gone past it after the first.
    QImage readAgainLast;
    int readAgainLastFrame = -1;
    int readAgainCount = 0;
};
