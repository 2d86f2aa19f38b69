#include "window/TavelinMain.h"

void pet_init::createAlarmButtons() {}
void pet_init::createAlarmPanelWidgets() {}
void pet_init::fillAlarmBand(QHBoxLayout *) {}
void pet_init::clock() {}
void pet_init::clock_on() {}
void pet_init::clock_off() {}
void pet_init::stopAlarmWorkers() {}
