#pragma once

#include "audio.h"

#include <QString>

namespace demoassets {

constexpr int speechRate = 22050; // espeak-ng's own rate; the voice clips keep it

struct SpeechStyle
{
    int pitch = 78; // espeak's 0..100 scale; 50 is the voice's normal
    int range = 90; // how far the pitch moves, 0..100
    int wordsPerMinute = 250; // espeak-ng reads Mandarin slowly; this is a lively pace
    // After synthesis the clip plays this much faster, which raises pitch and formants together:
    // a younger, brighter voice than the variant alone gives.
    double brighten = 1.1;
};

// espeak-ng's Mandarin voice, synthesised into memory. espeak-ng keeps global state, so one
// thread at a time may use it, and the same texts in the same order give the same samples.
class Speaker
{
public:
    // Loads the voice; false with *error set when espeak-ng or its Mandarin data is missing.
    static bool start(QString *error);
    // The text spoken in the style, at speechRate, trimmed of silence at both ends.
    static Buffer say(const QString &text, const SpeechStyle &style = {});
};

} // namespace demoassets
