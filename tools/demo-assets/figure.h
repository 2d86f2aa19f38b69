#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;

namespace demoassets {

// The fox girl, drawn by QPainter on the 720x600 canvas of the image label. "Left" and "right"
// are the viewer's: the left ear is the one on the left of the picture.

constexpr int canvasWidth = 720;
constexpr int canvasHeight = 600;

enum class EyeShape {
    Open, // round eyes; `open` closes the lids part way
    Happy, // closed in upward arcs, as when smiling broadly
    Closed, // closed in gentle downward arcs, as in a blink or while singing
    Wink // a closed ">"-shaped eye
};

struct Eye
{
    EyeShape shape = EyeShape::Open;
    double open = 1.0; // 1 wide open, 0 shut (a blink frame)
};

enum class Mouth {
    Smile, // a small closed smile with a fang
    Cat, // the ω-shaped closed smile
    Open, // talking; `mouthOpen` sets how far
    Laugh, // wide open with the tongue showing
    Round, // a small "o"
    Frown, // a sad little curve
    Pout // a wavy pout
};

enum class Arms {
    Down, // both hands by the skirt
    Wave, // the left hand raised and waving (`wave` sets its swing)
    Clasp, // both hands together at the chest
    Recorder, // both hands on a recorder at the mouth
    Microphone, // the right hand holds a little microphone near the mouth
    Fists // both hands balled up in front, sulking
};

struct Note
{
    QPointF pos; // centre of the note head
    double scale = 1.0;
    double angle = 0; // degrees
    bool beamed = false; // a pair of joined quavers rather than one
};

struct Pose
{
    double breath = 0; // 0..1: lifts the head and chest a little
    QPointF headShift; // moves the whole head
    double headTilt = 0; // degrees, clockwise, about the neck
    double earLeft = 0, earRight = 0; // degrees, extra turn of each ear (positive = outward)
    double ahoge = 0; // degrees, sway of the tuft on top of the head
    Eye leftEye, rightEye;
    QPointF look; // where the pupils look: -1..1 in x and y
    double brows = 0; // -1 worried, 0 hidden under the fringe, 1 raised and glad
    Mouth mouth = Mouth::Smile;
    double mouthOpen = 0.5; // for Mouth::Open, 0..1
    double blush = 0.6; // 0..1
    double tail = 0; // degrees, sway of the tail about its root
    Arms arms = Arms::Down;
    double wave = 0; // degrees, swing of the waving hand
    double shoulderBob = 0; // pixels down, shaking shoulders while laughing
    bool tear = false;
    double tearDrop = 0; // 0..1: how far the tear has run
    QVector<QPointF> sparkles; // four-pointed stars
    QVector<double> sparkleSizes;
    QVector<Note> notes;
};

// Draws the figure and its props for the pose onto a painter over the 720x600 canvas.
void drawFigure(QPainter &painter, const Pose &pose);
// A transparent 720x600 frame with the figure drawn on it.
QImage renderFrame(const Pose &pose);

// Where the parts of the figure lie in the neutral pose, in canvas pixels: what the hot spots
// over the image are meant to touch.
struct FigureRegion
{
    QString name;
    QRect box;
};
QVector<FigureRegion> figureRegions();

} // namespace demoassets
