#pragma once

#include "audio.h"

#include <vector>

namespace demoassets {

// Each instrument renders one note from time 0 at musicRate; the caller mixes it in place.

// A recorder: a nearly pure tone with a little breath noise, a chiff at the start and a light
// vibrato that sets in after a quarter of a second.
Buffer flute(double hz, double seconds, Rng &rng, double gain = 1.0);
// A plucked string (Karplus-Strong), ringing for `ring` seconds; brightness 0..1.
Buffer pluck(double hz, double ring, Rng &rng, double brightness = 0.5);
// A music-box tine: a few inharmonic partials that die away at different speeds.
Buffer bell(double hz, double ring);
// A soft sustained chord of slightly detuned voices with slow attack and release.
Buffer pad(const std::vector<double> &hz, double seconds);
Buffer bass(double hz, double seconds);
Buffer shaker(Rng &rng, double gain = 1.0);

// A formant voice: a glottal tone shaped by the resonances of a vowel, with breath noise.
struct Vowel
{
    double f1, f2, f3; // formant frequencies, Hz
    double nasal = 0; // 0..1: damps the upper formants, for m and n
};
Vowel vowelOf(char name); // 'a', 'e', 'i', 'o', 'u', 'l' (the consonant), 'm' (a hum)

struct VoicePoint
{
    double time; // seconds from the start of the line
    double hz; // pitch
    Vowel vowel;
    double amplitude; // 0..1
    double breath = 0.08; // share of breath noise
    double vibrato = 0; // depth in semitones
};
// Sings through the points, gliding every parameter linearly from one to the next.
Buffer voiceLine(const std::vector<VoicePoint> &points, int rate, Rng &rng);

} // namespace demoassets
