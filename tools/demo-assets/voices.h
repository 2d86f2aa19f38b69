#pragma once

#include "audio.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

namespace demoassets {

// The lines she speaks, by key; spoken once each, in this order, before anything uses them.
struct SpokenLine
{
    QString key;
    QString text;
};
QVector<SpokenLine> spokenLines();

using SpeechBank = QHash<QString, Buffer>; // key -> speech at speechRate

struct VoiceSpec
{
    QString file; // "music/welcome.mp3", "music/laugh/嘻嘻.mp3", ...
    int rate; // speechRate for her voice clips, musicRate for the babble over music
    std::function<Buffer(const SpeechBank &)> render;
    int kbps = 48;
};
// The welcome and farewell clips, the seven voice folders and the chaos babble clips.
QVector<VoiceSpec> voiceSounds();

} // namespace demoassets
