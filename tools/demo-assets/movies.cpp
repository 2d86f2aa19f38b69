#include "movies.h"

#include "character/movie_table.h"
#include "shapes.h"

#include <cmath>
#include <functional>

namespace demoassets {
namespace {

// A sine that completes `cycles` whole turns over the movie, so every loop is seamless.
double cycle(int frame, int count, double cycles = 1, double phase = 0)
{
    return std::sin(2 * M_PI * (cycles * frame / count + phase));
}

// Eye openness through a blink that starts at `start`: half shut, shut, half open.
double blink(int frame, int start)
{
    if (frame == start || frame == start + 2)
        return 0.45;
    if (frame == start + 1)
        return 0.0;
    return 1.0;
}

void setEyes(Pose &pose, EyeShape shape, double open = 1.0)
{
    pose.leftEye = Eye {shape, open};
    pose.rightEye = Eye {shape, open};
}

// The tail's sway in steps of half a degree or a degree, starting at one end of its swing: it rests
// for a few frames at each end, around the first frame and the middle one. A frame in which nothing
// at the figure's outline moves lets the GIF's changed rectangles shrink back to what really moves,
// and a first frame followed by such a frame keeps the first frame's disposal from clearing the
// whole canvas.
double tailSway(int frame, int count, double swing, int cycles = 1)
{
    // Half a degree suits a long loop; a short one needs whole degrees to rest at all.
    const double step = count / cycles >= 32 ? 0.5 : 1.0;
    return step * std::round(swing * std::cos(2 * M_PI * cycles * frame / count) / step);
}

// What every movie shares: breathing and the tail's sway, each a whole number of cycles long.
// The chest rises while the tail rests at the far end of its swing and falls at the loop's start.
Pose baseline(int frame, int count, double tailSwing = 4, int cycles = 1)
{
    Pose pose;
    pose.breath = frame >= count / 2 ? 1.0 : 0.0;
    pose.tail = tailSway(frame, count, tailSwing, cycles);
    return pose;
}

// Mouth shapes for talking: how far open on each frame; 0 is a closed smile between words.
void talk(Pose &pose, int frame, int offset = 0)
{
    static const double syllables[] = {0.3, 0.8, 1.0, 0.5, 0.0, 0.6, 0.9, 0.35, 0.7, 0.0};
    const double open = syllables[(frame + offset) % int(std::size(syllables))];
    pose.mouth = open == 0.0 ? Mouth::Smile : Mouth::Open;
    pose.mouthOpen = open;
}

// Ease from 0 to 1 over the first `frames` frames and back over the last `frames`.
double easeInOut(int frame, int count, int frames)
{
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    if (frame < frames)
        return smooth(double(frame + 1) / (frames + 1));
    if (frame >= count - frames)
        return smooth(double(count - frame) / (frames + 1));
    return 1.0;
}

Note risingNote(int frame, int count, double phase, const QPointF &from, const QPointF &to,
                bool beamed)
{
    const double t = std::fmod(double(frame) / count + phase, 1.0);
    Note note;
    note.pos = lerp(from, to, t) + QPointF(10 * std::sin(2 * M_PI * t * 2), 0);
    note.scale = 0.6 + 0.5 * std::sin(M_PI * t);
    note.angle = 12 * std::sin(2 * M_PI * t);
    note.beamed = beamed;
    return note;
}

MovieScript greeting()
{
    MovieScript script {"image/init1.gif", 100, {}};
    const int count = 16;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 5);
        pose.arms = Arms::Wave;
        // Two waves, the hand resting a moment at each end of its swing.
        static const double swing[] = {16, 16, 8, -8, -16, -16, -8, 8};
        pose.wave = swing[f % 8];
        pose.mouth = Mouth::Open;
        pose.mouthOpen = 0.55;
        pose.blush = 0.8;
        pose.brows = 0.6;
        script.poses.append(pose);
    }
    return script;
}

// Idle runs for as long as the program does, so it is the movie that must cost least to play: the
// tail sways and rests at each end of its swing (frames 38-2 and 18-22), and breathing and the
// blink happen while it rests, with a still frame before it moves again.
MovieScript idle()
{
    MovieScript script {"image/main.gif", 100, {}};
    const int count = 40;
    for (int f = 0; f < count; ++f) {
        Pose pose;
        pose.tail = tailSway(f, count, 4);
        pose.breath = f >= 20 && f < 38 ? 1.0 : (f >= 18 && f < 39 ? 0.5 : 0.0);
        setEyes(pose, EyeShape::Open, f == 19 ? 0.45 : (f == 20 ? 0.0 : 1.0));
        script.poses.append(pose);
    }
    return script;
}

MovieScript openEyedTalk()
{
    MovieScript script {"image/openeyetalk.gif", 100, {}};
    const int count = 20;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 4);
        setEyes(pose, EyeShape::Open, blink(f, 13));
        talk(pose, f);
        pose.brows = 0.4;
        script.poses.append(pose);
    }
    return script;
}

MovieScript closedEyedTalk()
{
    MovieScript script {"image/closeeyetalk.gif", 100, {}};
    const int count = 20;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 5);
        setEyes(pose, EyeShape::Closed);
        talk(pose, f, 3);
        pose.blush = 0.9;
        pose.headTilt = 3 * cycle(f, count);
        script.poses.append(pose);
    }
    return script;
}

// She turns towards the side that was touched and chatters; `side` is -1 for left, 1 for right.
MovieScript sideTalk(const QString &file, double side)
{
    MovieScript script {file, 100, {}};
    const int count = 20;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 4);
        const double turn = easeInOut(f, count, 3);
        pose.headTilt = 6 * side * turn;
        pose.look = QPointF(side * turn, -0.2 * turn);
        talk(pose, f, 1);
        pose.blush = 0.6 + 0.4 * turn;
        // The touched ear flicks back while she turns.
        double &ear = side < 0 ? pose.earLeft : pose.earRight;
        ear = f == 2 ? 12 : (f == 3 ? 6 : 0);
        script.poses.append(pose);
    }
    return script;
}

MovieScript laugh()
{
    MovieScript script {"image/ao.gif", 83, {}};
    const int count = 12;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 9, 2);
        setEyes(pose, EyeShape::Happy);
        pose.mouth = Mouth::Laugh;
        pose.blush = 1.0;
        pose.shoulderBob = (f / 2) % 2 == 0 ? 0 : 3;
        pose.earLeft = pose.earRight = (f / 2) % 2 == 0 ? 0 : -4;
        pose.sparkles = {QPointF(236, 250), QPointF(500, 270)};
        const double twinkle = (f / 3) % 2 == 0 ? 1.0 : 0.6;
        pose.sparkleSizes = {13 * twinkle, 10 * (1.6 - twinkle)};
        script.poses.append(pose);
    }
    return script;
}

MovieScript upwardTalk()
{
    MovieScript script {"image/uptalk.gif", 100, {}};
    const int count = 20;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 5);
        const double up = easeInOut(f, count, 3);
        pose.look = QPointF(0.15 * cycle(f, count), -up);
        pose.headShift = QPointF(0, -std::round(2 * up));
        pose.brows = 0.8 * up;
        talk(pose, f, 5);
        pose.blush = 0.9;
        // Ears lie back as if a hand were on her head; the tuft bobs under it.
        pose.earLeft = pose.earRight = 10 * up;
        pose.ahoge = 10 * cycle(f, count, 2);
        script.poses.append(pose);
    }
    return script;
}

MovieScript wink()
{
    MovieScript script {"image/wink.gif", 100, {}};
    const int count = 20;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 6);
        const bool winking = f >= 2 && f < 16;
        if (winking)
            pose.leftEye = Eye {EyeShape::Wink, 0};
        else
            pose.leftEye = Eye {EyeShape::Open, f == 1 || f == 16 ? 0.4 : 1.0};
        pose.mouth = Mouth::Cat;
        pose.blush = 0.9;
        pose.headTilt = winking ? -3 : 0;
        if (winking) {
            const double pop = std::min(1.0, (f - 1) / 3.0);
            pose.sparkles = {QPointF(240, 282), QPointF(226, 320)};
            pose.sparkleSizes = {16 * pop, 8 * pop};
        }
        script.poses.append(pose);
    }
    return script;
}

MovieScript sad()
{
    MovieScript script {"image/sad.gif", 100, {}};
    const int count = 20;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 1.5);
        const double droop = std::min(1.0, (f + 1) / 4.0);
        setEyes(pose, EyeShape::Open, 0.82);
        pose.look = QPointF(0, 0.7);
        pose.brows = -1;
        pose.mouth = f % 10 < 6 ? Mouth::Frown : Mouth::Pout;
        pose.earLeft = pose.earRight = 18 * droop;
        pose.arms = Arms::Fists;
        pose.tail = 8 + pose.tail;
        pose.tear = true;
        pose.tearDrop = double(f % 10) / 10;
        pose.blush = 0.4;
        script.poses.append(pose);
    }
    return script;
}

MovieScript recorder()
{
    MovieScript script {"image/dizi.gif", 100, {}};
    const int count = 24;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 4);
        setEyes(pose, EyeShape::Closed);
        pose.mouth = Mouth::Round;
        pose.arms = Arms::Recorder;
        pose.headTilt = 2.5 * cycle(f, count);
        pose.earLeft = pose.earRight = 3 * cycle(f, count, 2);
        pose.notes = {risingNote(f, count, 0.0, {430, 420}, {560, 150}, false),
                      risingNote(f, count, 0.35, {440, 400}, {600, 170}, true),
                      risingNote(f, count, 0.7, {420, 430}, {520, 120}, false)};
        script.poses.append(pose);
    }
    return script;
}

MovieScript singing()
{
    MovieScript script {"image/sing2.gif", 100, {}};
    const int count = 24;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 6);
        setEyes(pose, EyeShape::Closed);
        pose.arms = Arms::Clasp;
        pose.mouth = Mouth::Open;
        pose.mouthOpen = 0.55 + 0.45 * std::abs(cycle(f, count, 3));
        pose.headTilt = 5 * cycle(f, count);
        pose.blush = 0.9;
        pose.notes = {risingNote(f, count, 0.0, {470, 330}, {600, 120}, false),
                      risingNote(f, count, 0.5, {250, 330}, {130, 140}, true)};
        script.poses.append(pose);
    }
    return script;
}

MovieScript microphone()
{
    MovieScript script {"image/sing3.gif", 83, {}};
    const int count = 24;
    for (int f = 0; f < count; ++f) {
        Pose pose = baseline(f, count, 8, 2);
        setEyes(pose, (f / 6) % 2 == 0 ? EyeShape::Open : EyeShape::Happy);
        talk(pose, f, 2);
        pose.arms = Arms::Microphone;
        pose.look = QPointF(-0.3, 0);
        pose.headShift = QPointF(0, (f / 3) % 2 == 0 ? 0 : 2);
        pose.shoulderBob = (f / 3) % 2 == 0 ? 0 : 1;
        pose.blush = 0.8;
        pose.notes = {risingNote(f, count, 0.2, {250, 360}, {140, 120}, false),
                      risingNote(f, count, 0.7, {480, 330}, {600, 130}, true)};
        script.poses.append(pose);
    }
    return script;
}

} // namespace

MovieScript movieScript(const QString &file)
{
    static const QVector<std::pair<QString, std::function<MovieScript()>>> scripts {
            {"image/init1.gif", greeting},
            {"image/main.gif", idle},
            {"image/openeyetalk.gif", openEyedTalk},
            {"image/lefttalk1.gif", [] { return sideTalk("image/lefttalk1.gif", -1); }},
            {"image/righttalk.gif", [] { return sideTalk("image/righttalk.gif", 1); }},
            {"image/ao.gif", laugh},
            {"image/uptalk.gif", upwardTalk},
            {"image/closeeyetalk.gif", closedEyedTalk},
            {"image/wink.gif", wink},
            {"image/sad.gif", sad},
            {"image/dizi.gif", recorder},
            {"image/sing2.gif", singing},
            {"image/sing3.gif", microphone}};
    for (const auto &[name, make] : scripts) {
        if (name == file)
            return make();
    }
    return {};
}

} // namespace demoassets
