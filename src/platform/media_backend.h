#pragma once

#include <QString>

// What the media backend under Qt Multimedia lacks for playing the pet's MP3 files, as one
// sentence naming the packages that bring it; empty when nothing is missing (or the platform's
// own backend needs no check).
QString missingMediaBackendPieces();

// Makes the process ready for Qt's players before the first is built; once is enough, and later
// calls do nothing.
void prepareMediaBackend();

// Once she has said there is no sound server, the backend's own complaint of each player that
// cannot reach it is left unsaid: the one line of hers names what is missing.
void leaveServerComplaintsUnsaid();
