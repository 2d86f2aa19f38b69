#pragma once

#include "audio.h"

#include <QString>
#include <QVector>

#include <functional>

namespace demoassets {

struct TrackSpec
{
    QString file; // relative to the asset root: "music/sing/茉莉花.mp3"
    std::function<Buffer()> render; // at musicRate
    int kbps = 80;
};

// The songs, the recorder tunes and the background loops: music/sing, music/music, music/bgm.
QVector<TrackSpec> musicTracks();
// The alarm's chime, music/wendro.wav, at musicRate.
Buffer alarmChime();

} // namespace demoassets
