#pragma once

#include "audio.h"

#include <string>
#include <vector>

namespace demoassets {

struct ScoreNote
{
    double beat; // start, in beats from the start of the piece
    double beats; // length
    int midi;
};

// Reads a melody in numbered notation (jianpu): "1"-"7" are the degrees of the major scale on
// `tonicMidi`, "0" a rest; a ' raises a note an octave and a , lowers it; each _ halves its
// length and a . adds half again; a lone "-" holds the note before for one more beat; "|" is
// ignored, so bars can be marked.
std::vector<ScoreNote> parseJianpu(const std::string &text, int tonicMidi);
double lengthInBeats(const std::vector<ScoreNote> &notes);

struct Chord
{
    double beat;
    double beats;
    std::vector<int> midi; // root position triad, root first
};
// Chords as scale degrees, one per `beatsEach` beats: "1 4 5 1" are I, IV, V, I. The triads are
// the scale's own (2, 3 and 6 come out minor); "|" is ignored.
std::vector<Chord> parseChords(const std::string &text, int tonicMidi, double beatsEach);

// How a piece is dressed up.
enum class Lead { Voice, Flute, MusicBox };
enum class Backing {
    Harp, // plucked arpeggios in quavers
    Zither, // plucked open fifths and octaves, more sparse, for the pentatonic tunes
    MusicBox, // a music box's broken chords
    Pad // a soft sustained chord only
};

struct Arrangement
{
    double bpm = 90;
    int beatsPerBar = 4;
    Lead lead = Lead::Voice;
    Backing backing = Backing::Harp;
    bool pad = true; // a soft chord under the backing
    bool bassLine = true;
    bool shakers = false;
    double introBars = 1; // backing only, before the tune starts
    double leadGain = 1.0;
    uint64_t seed = 1;
};

// Renders melody and chords into one mono buffer at musicRate, with reverb, faded and
// normalised. `repeats` plays the whole tune that many times.
Buffer renderPiece(const std::vector<ScoreNote> &melody, const std::vector<Chord> &chords,
                   const Arrangement &arrangement, int repeats = 1);

// Renders only the backing of `bars` bars of the chords, folded into a seamless loop.
Buffer renderLoop(const std::vector<Chord> &chords, const Arrangement &arrangement,
                  const std::vector<ScoreNote> &melody = {});

// The "la la" voice singing a melody line.
Buffer singLine(const std::vector<ScoreNote> &melody, double secondsPerBeat, Rng &rng);

} // namespace demoassets
