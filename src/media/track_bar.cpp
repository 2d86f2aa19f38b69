#include "window/TavelinMain.h"

#include <QTimer>

void pet_init::createRepeatPoll()
{
    timer2 = new QTimer(this);
    timer2->start(1000);
    connect(timer2, &QTimer::timeout, this, &pet_init::testtt);
}

void pet_init::createTrackBar() {}
void pet_init::fillTrackBand(QHBoxLayout *) {}
void pet_init::sing() {}
void pet_init::bgm() {}
void pet_init::music() {}
void pet_init::chao() {}
void pet_init::music_about() {}
void pet_init::testtt() {}
