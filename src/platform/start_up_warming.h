#pragma once

#include <string>

// What building her window would otherwise wait for on the GUI thread, loaded beforehand on a
// thread of its own: the font configuration (the first text field's font reads it) and the media
// backend's libraries and elements (the players' construction loads them). It runs while the
// application connects to the display and the movies are made, and is joined before the first
// player is built, so Qt's own use of these never meets it. Warmed or not, everything works the
// same: a part that cannot be warmed is loaded where it is first used, as it would be anyway.
//
// The same thread asks whether a sound server answers, so that she can say once, at start-up,
// that she will be silent.
//
// One for the life of main; finishing it (or destroying it) joins the thread.
class StartUpWarming
{
public:
    StartUpWarming();
    ~StartUpWarming();
    StartUpWarming(const StartUpWarming &) = delete;
    StartUpWarming &operator=(const StartUpWarming &) = delete;

    // Waits for the warming started by main, if there is one (a test building her window has
    // none). GUI thread.
    static void finish();

    // What keeps her silent (soundServerProblem), or empty: the warming thread's answer, or,
    // where no warming ran, one asked now. After finish(). GUI thread.
    static std::string soundServerProblem();
};

// The backends' parts, called on the warming thread: each loads what the platform's own code
// loads at first use, and touches nothing of Qt's.
void warmUpFonts();
void warmUpMediaBackend();
