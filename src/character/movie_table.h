#pragma once

#include "window/TavelinMain.h"
#include "window/table_column.h"

// The movies of the animation table, one per animation state, in state order. Everything that
// needs the list of movies reads it here: the window creates and shapes them, the asset
// generators write their files, the tests look them up by state.
struct MovieRow
{
    int state; // the value of AnimeFlag whose movie this is
    QMovie *pet_init::*movie; // the member that holds it
    const char *file; // relative to the working directory
    const char *role; // what she does in it
    // Kept first once decoded: she stands in the idle movie nearly all day, and decoding its
    // frames over and over would cost several times what drawing them does. The other movies
    // give up their frames before it does; all share one budget.
    bool keepsFrames;
};

inline constexpr MovieRow movieTable[] = {
        {0, &pet_init::gif0, "image/init1.gif", "greeting", false},
        {1, &pet_init::gif1, "image/main.gif", "idle", true},
        {2, &pet_init::gif2, "image/openeyetalk.gif", "open-eyed talk", false},
        {3, &pet_init::gif3, "image/lefttalk1.gif", "talk to the left", false},
        {4, &pet_init::gif4, "image/righttalk.gif", "talk to the right", false},
        {5, &pet_init::gif5, "image/ao.gif", "laugh", false},
        {6, &pet_init::gif6, "image/uptalk.gif", "talk upward", false},
        {9, &pet_init::gif9, "image/closeeyetalk.gif", "closed-eyed talk", false},
        {10, &pet_init::gif10, "image/wink.gif", "wink", false},
        {11, &pet_init::gif11, "image/sad.gif", "sad", false},
        {12, &pet_init::gif12, "image/dizi.gif", "recorder", false},
        {13, &pet_init::gif13, "image/sing2.gif", "singing", false},
        {14, &pet_init::gif14, "image/sing3.gif", "singing, for the babble clips", false},
};

// The row of an animation state, or nullptr for a value that names no state.
constexpr const MovieRow *movieRowOfState(int state)
{
    for (const MovieRow &row : movieTable) {
        if (row.state == state)
            return &row;
    }
    return nullptr;
}

// True for a value that names an animation state (without a pointer, so compile-time checks
// stay constant under the sanitizers too).
constexpr bool isAnimationState(int state)
{
    for (const MovieRow &row : movieTable) {
        if (row.state == state)
            return true;
    }
    return false;
}

// The movies' files, in state order.
inline QStringList movieFiles()
{
    return tableColumn(movieTable, &MovieRow::file);
}

// The movie of an animation state, or nullptr for a value that names no state.
inline QMovie *movieOfState(const pet_init &pet, int state)
{
    const MovieRow *row = movieRowOfState(state);
    return row ? pet.*(row->movie) : nullptr;
}
