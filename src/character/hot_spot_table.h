#pragma once

#include "window/TavelinMain.h"

#include <QPushButton>

#include <iterator>

// The ten hot spots over the image, in the order they are created. The window creates, sizes and
// lays them out from here, start_anime finds a click's reaction here, and each voice slot finds
// its clip category here.
struct HotSpotRow
{
    QPushButton *pet_init::*button;
    const char *text; // never seen, but it sets the natural width
    int fixedWidth; // 0: the natural width of its text
    int fixedHeight;
    int layoutRow; // 1 (top) to 8 of the hot-spot layout
    int column; // 0 alone or on the left of its row, 1 on the right
    int stretchBefore; // the stretch factor of the space before it in its row (0: none)
    int stretchAfter; // and after it
    int state; // the animation state of its reaction (its movie is that state's); -1: none
    int intervalMsec; // the animation timer's interval for the reaction
    void (pet_init::*voiceSlot)(); // connected after start_anime; null for none
    const char *voiceCategory; // the clip category the voice slot draws from
};

// clang-format off
namespace hotspotrows {
using p = pet_init;
inline constexpr HotSpotRow table[] = {
    // button            text        w    h  row col  stretches  state  msec  voice slot      category
    {&p::welcome,        "",           0, 45,  1,  0,  1, 1,     -1,     0, nullptr,        nullptr},
    {&p::laugh_button,   "laugh",      0, 50,  5,  0,  2, 2,      5,  2000, &p::laughspeak, "laugh"},
    {&p::angry_button,   "angry",    200, 40,  7,  0,  1, 1,     11,  2000, &p::angryspeak, "angry"},
    {&p::head_button,    "head",       0, 80,  2,  0,  2, 0,      3,  2000, &p::headspeak,  "niko"},
    {&p::head2_button,   "hear2",      0, 80,  2,  1,  1, 2,      4,  2000, &p::headspeak,  "niko"},
    {&p::neck_button,    "neck",       0, 30,  3,  0,  3, 3,      6,  2000, &p::neckspeak,  "head"},
    {&p::earright_button, "earright",   0, 40,  4,  1,  0, 1,      4,  2000, &p::earspeak,   "cute"},
    {&p::earleft_button, "earleft",    0, 40,  4,  0,  1, 0,      3,  2000, &p::earspeak,   "cute"},
    {&p::talk1_button,   "talk1",      0, 80,  6,  0,  3, 3,      9,  2000, &p::talk1,      "talk1"},
    {&p::talk2_button,   "talk2",    300, 60,  8,  0,  1, 1,      2,  4200, &p::talk2,      "talk2"},
};
} // namespace hotspotrows
// clang-format on
inline constexpr auto &hotSpotTable = hotspotrows::table;

// The rows of the hot-spot layout, from the top, by the names their boxes carry.
inline constexpr const char *hotSpotLayoutRows[]
        = {"vbhbox7", "vbhbox2", "vbhbox4", "vbhbox1", "vbhbox3", "vbhbox0", "vbhbox5", "vbhbox6"};

// The row of a hot spot, or nullptr for any other object.
inline const HotSpotRow *hotSpotRowOf(const pet_init &pet, const QObject *object)
{
    for (const HotSpotRow &row : hotSpotTable) {
        if (object && pet.*(row.button) == object)
            return &row;
    }
    return nullptr;
}
