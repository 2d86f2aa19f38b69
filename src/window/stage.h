#pragma once

#include "platform/window_shape.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QVector>

#include <memory>

class FrameStore;
class QEvent;
class QLabel;
class QMovie;
class QPaintEvent;
class QPixmap;
class QTimer;
class QWidget;

// The stage: puts the frames of the movie on the image label into the window and gives the
// window the shape of what shows. A frame step is painted over the part that changed, straight
// into the window's backing store where it can be, and the shape follows the frame's outline.
class Stage : public QObject
{
    Q_OBJECT

public:
    using FrameStores = QHash<QMovie *, std::shared_ptr<FrameStore>>;

    // Paints `label`, a child of the top-level `window`, from the frames of its movie, read from
    // `stores` where a movie has one.
    Stage(QWidget *window, QLabel *label, const FrameStores &stores);

    // Where the stage is with the frames on the label.
    enum class State {
        Unshaped, // before setUpWindowShape: frames are painted, the window's shape is left alone
        Painted, // the frame the label's movie shows is in the window
        StepPending, // a step's change waits for the zero timer to be painted (pendingStep)
    };
    State state() const { return current; }

    // The movie just set on the label: painted whole when it is new there. Its shape follows.
    void movieShown(QMovie *movie, bool newOnLabel);
    // A new frame of a movie: painted where it changed, and the window's shape follows it.
    void showFrame(QMovie *movie, int frame);

    // Every child widget of the window is made and laid out: the shape follows the frames and
    // the visible widgets from now on.
    void setUpWindowShape();

private:
    // ---- painting ----
    bool paintLabel(QPaintEvent *event);
    // The whole frame the movie shows, composed by its store where it has one.
    QImage frameImage(QMovie *movie) const;
    // The part of the label that differs between the frame it shows and `frame`, from now on
    // the frame it shows; the step is added to the one pending.
    QRegion changedPartOfStep(QMovie *movie, int frame, const QPoint &drawnAt);
    bool canPaintStepAtOnce() const;
    void paintPendingStep();
    // A step from frame `from` to frame `to` of `movie`, over `changed` (label coordinates).
    struct Step
    {
        QMovie *movie = nullptr;
        int from = -1;
        int to = -1;
        QRegion changed;
    };
    bool paintStepAtOnce(QMovie *movie, const Step &step, const QPoint &drawnAt);
    // Pastes the step's kept changes over the frame painted last in the window's backing store
    // (frame's top left at `frameAt`, within `visible`, both in the window); false where its
    // pixels cannot be reached.
    bool pasteStepIntoBackingStore(const FrameStore &store, const Step &step,
                                   const QRegion &changed, const QPoint &frameAt,
                                   const QRegion &visible);
    // The shape for the step just painted, then the repainted pixels to the screen.
    void sendStep(const QPoint &drawnAt, const QRegion &repainted);
    // The window's backing store's pixels, one per device pixel, or none where they are no image.
    QImage *backingStorePixels();
    // Copies the frame over `device` (device pixels) of the window's backing store; false where
    // its pixels cannot be reached.
    bool copyIntoBackingStore(const QImage &frame, const QPoint &drawnAt, const QRegion &device);
    void repaintLeftToQt(const QPoint &drawnAt);
    void repaintStep(const QRegion &changed);
    qreal devicePixelRatio() const;
    QPoint frameDrawnAt(const QMovie *movie) const;

    // ---- the shape ----
    // How the window's shape follows the frames.
    enum class ShapeKind {
        None, // the window system lets the mouse through clear pixels by itself
        Input, // only the mouse follows the shape: a compositor hides the clear pixels
        Exact, // the shape is what shows, so it follows the painted pixels exactly
    };
    ShapeKind shapeKindNow() const;
    void updateWindowShape(windowshape::Sending sending = windowshape::Sending::AtOnce);
    void updateWindowShapeFor(const QPoint &drawnAt,
                              windowshape::Sending sending = windowshape::Sending::AtOnce);
    void setReachableFill(bool fills);
    // The window's shape for a frame seen, placed where the frame shows: made once per frame and
    // placement, so a frame seen again costs a lookup, and its shape, sharing its data with the
    // one applied when it was last on screen, compares equal at once.
    struct PlacedFrameShape
    {
        QPoint drawnAt; // the frame's top left in the label when the shape was made
        bool tooLittle = false; // the frame paints too little to be clicked
        QRegion shape; // in the window's coordinates
        windowshape::PreparedShape prepared; // the exact shape, once applied
    };
    bool frameShapePlacementChanged();
    PlacedFrameShape placedFrameShape(QMovie *movie, const QPoint &drawnAt, bool exact) const;
    void forgetFrameShapes();

    QWidget *const window;
    QLabel *const label;
    const FrameStores &stores;
    State current = State::Unshaped;

    // The frame the label shows (-1 for none yet), and the step whose change is yet to reach the
    // window.
    int labelShowsFrame = -1;
    Step pendingStep;
    QTimer *stepPaintTimer = nullptr;
    // The backing store's pixels, one per device pixel, over its own memory, and whether the
    // window system reads them in place at each flush.
    QImage backingPixels;
    bool backingPixelsReadInPlace = false;
    // Steps pasted since a whole frame was last composed. Once her movie has gone round and each
    // frame's shape is made, steps need no canvas: after this many the free canvases are given
    // back, until a frame is composed again (an expose, another movie).
    mutable int stepsPastedSinceComposing = 0;
    static constexpr int stepsBeforeCanvasesGoBack = 30;

    // The shape in force: its kind, the region, the frame it is the shape of (none after a change
    // of placement or of kind), and, where the window system shapes the window itself, whether
    // the label paints an invisible fill to take the mouse over a frame that paints too little.
    ShapeKind shapeKind = ShapeKind::None;
    QRegion appliedShape;
    QPair<QMovie *, int> appliedShapeFrame {nullptr, -1};
    bool labelFillsToTakeTheMouse = false;

    QHash<QPair<QMovie *, int>, PlacedFrameShape> frameShapes; // each frame seen
    // Under a compositor, for each movie, the union of the shapes of its frames seen so far.
    QHash<QMovie *, QRegion> movieInputShapes;
    QVector<QWidget *> shapedChildren; // the window's child widgets, whose geometry shapes it
    // The geometry of the label and of every other visible child, for which frameShapes hold.
    QVector<QRect> frameShapesPlacement;
};

// What a change of a window drawn at `ratio` device pixels per pixel takes to paint exactly:
// `device` holds every device pixel whose colour the change can alter, in whole device pixels,
// and `logical` is a region whose device pixels, however the platform rounds its edges, lie
// inside `device`, so that clearing `logical` and painting `device` leaves no pixel cleared and
// unpainted. Both in the window's coordinates and within `bounds` (logical). The rectangles are
// merged into a few boxes: each one goes up to the screen on its own.
struct DeviceRepaint
{
    QRegion logical;
    QRegion device;
};
DeviceRepaint deviceRepaint(const QRegion &changed, qreal ratio, const QRect &bounds);

// The rectangles of a region merged into boxes, where a box's area takes at most a square of
// `slack` pixels more than the rectangles it covers: far fewer rectangles, little more area.
QRegion mergedIntoBoxes(const QRegion &region, int slack = 48);
