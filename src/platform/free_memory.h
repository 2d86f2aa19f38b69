#pragma once

// Gives back to the system the memory the program has freed but the C library still holds for
// its next allocations: after a burst of large short-lived buffers, such as the whole frames the
// decoding of every movie goes through at start-up, what is left free between the ones still in
// use would otherwise stay resident for as long as the program runs. Costs a walk over the C
// library's free lists; for a moment after such a burst, not for every frame.
void returnFreedMemory();
