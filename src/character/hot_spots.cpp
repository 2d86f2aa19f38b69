#include "window/TavelinMain.h"

void pet_init::createHotSpots() {}
void pet_init::layOutHotSpots() {}
void pet_init::start_anime() {}
void pet_init::laughspeak() {}
void pet_init::angryspeak() {}
void pet_init::neckspeak() {}
void pet_init::headspeak() {}
void pet_init::earspeak() {}
void pet_init::talk1() {}
void pet_init::talk2() {}
