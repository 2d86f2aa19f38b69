/*
 * Turns tunes and chord rows written as digits into rendered music. The parsers place notes and
 * chords on a timeline counted in beats; the renderers convert beats to seconds with the
 * arrangement's tempo and mix one instrument note after another into a single buffer. A full piece
 * gets an intro, repeats and a closing chord, while a loop holds its chords once and is folded to
 * their exact length. One Rng, seeded from the arrangement, is passed down through all the calls,
 * so reordering them can change the sound.
 */
#include "score.h"

#include "instruments.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace demoassets {
namespace {

// Semitones above the tonic for degrees 1 to 7 of a major scale.
constexpr int majorScale[] = {0, 2, 4, 5, 7, 9, 11};

int degreeToMidi(int degree, int tonicMidi)
{
    // Degrees count from 1 and may run past 7: degree 9 has index 8, one octave plus 2, so 14
    // semitones above the tonic. Degree 0 would index before the table, so callers must filter it
    // out.
    const int index = degree - 1;
    return tonicMidi + 12 * (index / 7) + majorScale[index % 7];
}

// Moves a note by octaves into [low, low + 12).
int intoRange(int midi, int low)
{
    // Keeps the note's name and changes only its octave: with low 48, both 67 and 43 become 55.
    while (midi < low)
        midi += 12;
    while (midi >= low + 12)
        midi -= 12;
    return midi;
}

void addNote(Buffer &mix, const Buffer &note, double seconds, float gain)
{
    mixInto(mix, note, samplesOf(seconds, musicRate), gain);
}

void renderLead(Buffer &mix, const std::vector<ScoreNote> &melody, const Arrangement &a,
                double offsetBeats, Rng &rng)
{
    const double spb = 60.0 / a.bpm;
    if (a.lead == Lead::Voice) {
        // The voice is sung as one line because singLine joins neighbouring notes. The offset
        // therefore goes into a copy of the notes, and the result is mixed in at time 0.
        std::vector<ScoreNote> shifted = melody;
        for (ScoreNote &note : shifted)
            note.beat += offsetBeats;
        addNote(mix, singLine(shifted, spb, rng), 0, float(0.9 * a.leadGain));
        return;
    }
    for (const ScoreNote &note : melody) {
        const double start = (note.beat + offsetBeats) * spb;
        const double hz = midiToHz(note.midi);
        if (a.lead == Lead::Flute)
            addNote(mix, flute(hz, note.beats * spb * 0.94, rng), start, float(0.55 * a.leadGain));
        else
            addNote(mix, bell(hz, 1.6), start, float(0.55 * a.leadGain));
    }
}

void renderBacking(Buffer &mix, const Chord &chord, double startBeat, const Arrangement &a,
                   Rng &rng)
{
    const double spb = 60.0 / a.bpm;
    const double start = startBeat * spb;
    // Only the root is moved into 48 to 59; third and fifth keep their distance above it, so the
    // chord is never inverted. Notes 67, 71, 74 become 55, 59, 62.
    const int root = intoRange(chord.midi[0], 48);
    const int third = root + (chord.midi[1] - chord.midi[0]);
    const int fifth = root + (chord.midi[2] - chord.midi[0]);
    if (a.pad) {
        const std::vector<double> voices {midiToHz(root + 12), midiToHz(third + 12),
                                          midiToHz(fifth + 12)};
        addNote(mix, pad(voices, chord.beats * spb), start, 0.9f);
    }
    if (a.bassLine) {
        const int low = intoRange(root, 36);
        // A bass note every two beats, cut short at the chord's end: a chord of 3 beats gets notes
        // at 0 and 2, the second lasting 1 beat instead of 1.8. The 0.01 keeps rounding from
        // adding a note at the very end.
        for (double beat = 0; beat < chord.beats - 0.01; beat += 2)
            addNote(mix, bass(midiToHz(low), std::min(1.8, chord.beats - beat) * spb),
                    start + beat * spb, 0.8f);
    }
    switch (a.backing) {
    case Backing::Harp: {
        // Eight steps of half a beat, so a 4-beat chord plays the whole figure and a 3-beat chord
        // its first six notes. Every step is raised by 12 when played.
        const int pattern[] = {root - 12, fifth - 12, root, third, fifth, third, root, fifth - 12};
        for (int i = 0; i < int(chord.beats * 2); ++i)
            addNote(mix, pluck(midiToHz(pattern[i % 8] + 12), 1.6, rng, 0.5), start + i * spb / 2,
                    0.32f);
        break;
    }
    case Backing::Zither:
        for (int beat = 0; beat < int(chord.beats); ++beat) {
            const double at = start + beat * spb;
            // Even beats pluck root and fifth 12 ms apart, like a strum; odd beats play them an
            // octave higher, with the fifth half a beat late.
            if (beat % 2 == 0) {
                addNote(mix, pluck(midiToHz(root), 2.4, rng, 0.8), at, 0.34f);
                addNote(mix, pluck(midiToHz(fifth), 2.4, rng, 0.8), at + 0.012, 0.28f);
            } else {
                addNote(mix, pluck(midiToHz(root + 12), 1.8, rng, 0.8), at, 0.26f);
                addNote(mix, pluck(midiToHz(fifth + 12), 1.6, rng, 0.8), at + spb / 2, 0.2f);
            }
        }
        break;
    case Backing::MusicBox: {
        const int pattern[] = {root + 12, fifth + 12, third + 24, fifth + 12};
        for (int i = 0; i < int(chord.beats * 2); ++i)
            addNote(mix, bell(midiToHz(pattern[i % 4]), 1.3), start + i * spb / 2, 0.22f);
        break;
    }
    case Backing::Pad:
        // Adds no notes of its own: the sustained chord above depends on a.pad, not on this
        // choice.
        break;
    }
    if (a.shakers) {
        for (int i = 0; i < int(chord.beats * 2); ++i)
            addNote(mix, shaker(rng, i % 2 ? 1.0 : 0.55), start + i * spb / 2, 1.0f);
    }
}

} // namespace

std::vector<ScoreNote> parseJianpu(const std::string &text, int tonicMidi)
{
    // A digit is a note, 0 a rest and '-' one more beat. With tonic 60, "1 5_ 6_ -" gives note 60
    // at beat 0 for 1 beat, 67 at 1 for 0.5, and 69 at 1.5 for 0.5 + 1 = 1.5.
    std::vector<ScoreNote> notes;
    double beat = 0;
    size_t i = 0;
    bool lastWasRest = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '-') {
            // After a rest, or before the first note, a dash only moves time on; otherwise it
            // would lengthen a note that has already ended.
            if (!notes.empty() && !lastWasRest)
                notes.back().beats += 1;
            beat += 1;
            ++i;
            continue;
        }
        // Spaces, bar lines and other characters take no time. The cast is needed because isdigit
        // is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        const int degree = c - '0';
        ++i;
        int octave = 0;
        double length = 1;
        // Marks must follow their digit directly, but in any order and number: "5_." lasts 0.5 *
        // 1.5 = 0.75 beats.
        while (i < text.size() && std::string("',_.").find(text[i]) != std::string::npos) {
            switch (text[i]) {
            case '\'':
                ++octave;
                break;
            case ',':
                --octave;
                break;
            case '_':
                length /= 2;
                break;
            case '.':
                length *= 1.5;
                break;
            }
            ++i;
        }
        lastWasRest = degree == 0;
        if (degree > 0)
            notes.push_back({beat, length, degreeToMidi(degree, tonicMidi) + 12 * octave});
        beat += length;
    }
    return notes;
}

double lengthInBeats(const std::vector<ScoreNote> &notes)
{
    // Measured to the end of the last note, so a rest at the end of the text does not count. The
    // notes must be in time order.
    return notes.empty() ? 0 : notes.back().beat + notes.back().beats;
}

std::vector<Chord> parseChords(const std::string &text, int tonicMidi, double beatsEach)
{
    std::vector<Chord> chords;
    double beat = 0;
    for (char c : text) {
        if (c < '1' || c > '7')
            continue;
        const int degree = c - '0';
        // Stacks every other scale degree into a triad: 5 with tonic 60 takes degrees 5, 7 and 9,
        // which are 67, 71 and 74. Characters outside 1 to 7 are skipped and take no beats.
        chords.push_back({beat,
                          beatsEach,
                          {degreeToMidi(degree, tonicMidi), degreeToMidi(degree + 2, tonicMidi),
                           degreeToMidi(degree + 4, tonicMidi)}});
        beat += beatsEach;
    }
    return chords;
}

Buffer singLine(const std::vector<ScoreNote> &melody, double secondsPerBeat, Rng &rng)
{
    std::vector<VoicePoint> points;
    const Vowel l = vowelOf('l'), a = vowelOf('a');
    for (size_t i = 0; i < melody.size(); ++i) {
        const ScoreNote &note = melody[i];
        const double start = note.beat * secondsPerBeat;
        const double end = (note.beat + note.beats) * secondsPerBeat;
        const double hz = midiToHz(note.midi);
        // Beats are sums of doubles, so notes count as touching when the gap is under a millionth
        // of a beat.
        const bool joined
                = i > 0 && std::abs(melody[i - 1].beat + melody[i - 1].beats - note.beat) < 1e-6;
        const bool joinsNext = i + 1 < melody.size()
                && std::abs(note.beat + note.beats - melody[i + 1].beat) < 1e-6;
        // A joined note starts at the previous pitch and reaches its own 0.05 s later, which makes
        // a slide; a note after a gap starts on its own pitch, from a silent point just before it.
        const double from = joined ? midiToHz(melody[i - 1].midi) : hz;
        if (!joined)
            points.push_back({std::max(0.0, start - 0.02), hz, l, 0.0, 0.1});
        points.push_back({start, from, l, 0.4, 0.14});
        points.push_back({start + 0.05, hz, a, 1.0, 0.07});
        const double length = end - start;
        // The length test also keeps the points in time order: in a note of 0.3 s, the point at
        // 0.28 would fall after the one at 0.275.
        if (length > 0.4) {
            points.push_back({start + 0.28, hz, a, 1.0, 0.06, 0.0});
            points.push_back({end - 0.06, hz, a, 0.92, 0.06, 0.4});
        }
        points.push_back({end - 0.025, hz, a, 0.85, 0.07, length > 0.4 ? 0.3 : 0.0});
        // Only the last note of a joined run falls to silence; between joined notes the voice
        // carries on.
        if (!joinsNext)
            points.push_back({end + 0.07, hz, a, 0.0, 0.1});
    }
    Buffer line = voiceLine(points, musicRate, rng);
    return line;
}

Buffer renderPiece(const std::vector<ScoreNote> &melody, const std::vector<Chord> &chords,
                   const Arrangement &a, int repeats)
{
    Rng rng(a.seed);
    const double spb = 60.0 / a.bpm;
    const double intro = a.introBars * a.beatsPerBar;
    // The longer of melody and chords sets the repeat length, so neither is overlapped by the next
    // round.
    const double tune = std::max(lengthInBeats(melody),
                                 chords.empty() ? 0.0 : chords.back().beat + chords.back().beats);
    Buffer mix;
    if (!chords.empty()) {
        // The intro repeats the first chord, trimming the last one to fit: 3 beats of intro over
        // 2-beat chords give 2 and then 1. The chord's length must be above zero, or the loop
        // would not end.
        for (double beat = 0; beat < intro - 0.01; beat += chords.front().beats) {
            Chord first = chords.front();
            first.beats = std::min(first.beats, intro - beat);
            renderBacking(mix, first, beat, a, rng);
        }
    }
    for (int r = 0; r < repeats; ++r) {
        const double offset = intro + r * tune;
        renderLead(mix, melody, a, offset, rng);
        for (const Chord &chord : chords)
            renderBacking(mix, chord, offset + chord.beat, a, rng);
    }
    // A last chord to end on.
    if (!chords.empty()) {
        Arrangement ending = a;
        ending.shakers = false;
        renderBacking(mix, {0, 2, chords.back().midi}, intro + repeats * tune, ending, rng);
    }
    addReverb(mix, musicRate, 0.22, 0.85);
    // Two beats for the closing chord plus 1.2 s to ring out. At 120 bpm, with 4 beats of intro
    // and two rounds of 32, that is 70 * 0.5 + 1.2 = 36.2 s.
    const double total = (intro + repeats * tune + 2) * spb + 1.2;
    mix.resize(size_t(samplesOf(total, musicRate)), 0.0f);
    // Fading follows the resize so that it works on the final ends, and normalising comes last so
    // that the peak is measured on what is kept.
    fade(mix, musicRate, 0.02, 1.4);
    normalise(mix, 0.85);
    return mix;
}

Buffer renderLoop(const std::vector<Chord> &chords, const Arrangement &a,
                  const std::vector<ScoreNote> &melody)
{
    Rng rng(a.seed);
    Buffer mix;
    for (const Chord &chord : chords)
        renderBacking(mix, chord, chord.beat, a, rng);
    if (!melody.empty())
        renderLead(mix, melody, a, 0, rng);
    addReverb(mix, musicRate, 0.3, 0.9);
    const double beats = chords.empty() ? 0 : chords.back().beat + chords.back().beats;
    // The loop's length comes from the chords alone: four chords of 4 beats at 120 bpm make 8 s.
    // Reverb is added first, so its tail is already in the buffer when the loop is folded.
    foldLoop(mix, samplesOf(beats * 60.0 / a.bpm, musicRate));
    normalise(mix, 0.7);
    return mix;
}

} // namespace demoassets
