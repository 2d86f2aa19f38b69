/*
 * Holds the tunes as numbered notation and turns each into a finished buffer. A track function
 * parses its melody and its chords on related keys, fills an Arrangement and passes all three to
 * renderPiece, or to renderLoop for background music; twoTigers then mixes a second voice on top.
 * Melody and chords are written separately, so their lengths in beats have to be kept equal by
 * hand when either is edited. musicTracks lists the functions with their output files, and
 * alarmChime builds its sound directly from bells.
 */
#include "tracks.h"

#include "instruments.h"
#include "score.h"

namespace demoassets {
namespace {

// MIDI numbers of the keys used below.
constexpr int keyC4 = 60, keyF4 = 65, keyG4 = 67, keyC5 = 72;

// Jiangsu folk song, in the zhi mode: it ends on the fifth.
Buffer jasmine()
{
    // The first five lines last 8 beats each and the last two 6 each, 52 beats in all. The chords
    // below match them phrase by phrase: five groups of four and two of three make 26 chords of 2
    // beats, again 52.
    const auto melody = parseJianpu("3 3_5_ 6_1'_1'_6_ 5 5_6_ 5 -"
                                    "3 3_5_ 6_1'_1'_6_ 5 5_6_ 5 -"
                                    "5 5 5 3_5_ 6 6 5 -"
                                    "3 2_3_ 5 3_2_ 1 1_2_ 1 -"
                                    "3_2_1_3_ 2. 3_ 5 6_1'_ 5 -"
                                    "2 3_5_ 2_3_1_6,_ 5, -"
                                    "6,_1_2_3_ 1_2_1_6,_ 5, -",
                                    keyG4);
    const auto chords
            = parseChords("1 4 1 1  1 4 1 1  1 1 4 1  6 5 1 1  1 5 4 1  5 6 1  4 6 1", keyG4, 2);
    Arrangement a;
    a.bpm = 72;
    a.beatsPerBar = 2;
    a.lead = Lead::Voice;
    a.backing = Backing::Zither;
    // Two bars of two beats: four beats of backing, or 3.3 seconds at 72 bpm, before the voice
    // enters.
    a.introBars = 2;
    a.seed = seedOf("jasmine");
    return renderPiece(melody, chords, a);
}

Buffer twinkle()
{
    const auto melody = parseJianpu("1 1 5 5 6 6 5 - 4 4 3 3 2 2 1 -"
                                    "5 5 4 4 3 3 2 - 5 5 4 4 3 3 2 -"
                                    "1 1 5 5 6 6 5 - 4 4 3 3 2 2 1 -",
                                    keyF4);
    // 24 chords of 2 beats cover the three melody lines of 16 beats each.
    const auto chords = parseChords("1 1 4 1 4 1 5 1  1 4 1 5 1 4 1 5  1 1 4 1 4 1 5 1", keyF4, 2);
    Arrangement a;
    a.bpm = 96;
    a.lead = Lead::Voice;
    a.backing = Backing::MusicBox;
    a.shakers = true;
    a.seed = seedOf("twinkle");
    return renderPiece(melody, chords, a);
}

// Sung twice while a music box follows two bars behind, as a round.
Buffer twoTigers()
{
    const auto melody = parseJianpu("1 2 3 1 1 2 3 1 3 4 5 - 3 4 5 -"
                                    "5_6_5_4_ 3 1 5_6_5_4_ 3 1 1 5, 1 - 1 5, 1 -",
                                    keyG4);
    auto chords = parseChords("1 1 1 1 1 1 1 1 1 1 1 1 1 5 1 1", keyG4, 2);
    std::vector<ScoreNote> round = melody;
    // The tune is 32 beats long, so the second pass starts at beat 32, just where the first one
    // ends.
    const double tune = lengthInBeats(melody);
    for (const ScoreNote &note : melody)
        round.push_back({note.beat + tune, note.beats, note.midi});
    // n is fixed before the loop grows the vector, so i % n keeps reading the original 16 chords.
    // The copies start at beat 32; 16 of them back the second pass, and four more, 8 beats, last
    // until the follower, two bars late, has finished at beat 72.
    for (size_t i = 0, n = chords.size(); i < n + 4; ++i)
        chords.push_back({(n + i) * 2.0, 2, chords[i % n].midi});
    Arrangement a;
    a.bpm = 126;
    a.lead = Lead::Voice;
    a.backing = Backing::Harp;
    a.shakers = true;
    a.seed = seedOf("two tigers");
    Buffer mix = renderPiece(round, chords, a);
    // The music box's voice of the round, entering after two bars.
    Rng rng(seedOf("two tigers round"));
    // The bells are placed by hand, so they have to use the same tempo and intro as renderPiece.
    // With an intro of 4 beats and a delay of 8, the first bell falls on beat 12, 12 * 60 / 126 =
    // 5.7 seconds in, an octave above the sung note.
    const double spb = 60.0 / a.bpm, intro = a.introBars * a.beatsPerBar;
    Buffer box;
    for (const ScoreNote &note : round)
        mixInto(box, bell(midiToHz(note.midi + 12), 1.2),
                samplesOf((intro + 8 + note.beat) * spb, musicRate));
    addReverb(box, musicRate, 0.25);
    // The bells are levelled well below the sung mix, so that they follow the voice rather than
    // cover it.
    normalise(box, 0.3);
    mixInto(mix, box, 0);
    // The bells were added after renderPiece had faded its own buffer, so the sum needs a fade and
    // a peak level of its own.
    fade(mix, musicRate, 0.02, 1.5);
    normalise(mix, 0.85);
    return mix;
}

// J. P. Ordway's 1851 melody, sung in China as 送别.
Buffer farewell()
{
    // A dotted note and the quaver after it fill two beats: "1'. 7_" is 1.5 + 0.5. Each line comes
    // to 16 beats, and the 16 chords of 4 beats cover all 64.
    const auto melody = parseJianpu("5 3_5_ 1' - 6 1' 5 - 5 1_2_ 3 2_1_ 2 - - -"
                                    "5 3_5_ 1'. 7_ 6 1' 5 - 5 2_3_ 4. 7,_ 1 - - -"
                                    "6 1' 1' - 7 6_7_ 1' - 6_7_1'_6_ 6_5_3_1_ 2 - - -"
                                    "5 3_5_ 1'. 7_ 6 1' 5 - 5 2_3_ 4. 7,_ 1 - - -",
                                    keyC5);
    const auto chords = parseChords("1 4 1 5 1 4 5 1 4 1 4 5 1 4 5 1", keyC5, 4);
    Arrangement a;
    a.bpm = 80;
    a.lead = Lead::Flute;
    a.backing = Backing::Harp;
    a.seed = seedOf("farewell");
    return renderPiece(melody, chords, a);
}

Buffer odeToJoy()
{
    const auto melody = parseJianpu("3 3 4 5 5 4 3 2 1 1 2 3 3. 2_ 2 -"
                                    "3 3 4 5 5 4 3 2 1 1 2 3 2. 1_ 1 -"
                                    "2 2 3 1 2 3_4_ 3 1 2 3_4_ 3 2 1 2 5, -"
                                    "3 3 4 5 5 4 3 2 1 1 2 3 2. 1_ 1 -",
                                    keyC5);
    // Chords change every 2 beats here, so each melody line of 16 beats takes eight of them, 32 in
    // all.
    const auto chords = parseChords("1 1 5 5 1 1 5 5  1 1 5 5 1 1 5 1  5 1 5 1 5 6 1 5"
                                    "1 1 5 5 1 1 5 1",
                                    keyC5, 2);
    Arrangement a;
    a.bpm = 112;
    a.lead = Lead::Flute;
    a.backing = Backing::Harp;
    a.shakers = true;
    a.seed = seedOf("ode to joy");
    return renderPiece(melody, chords, a);
}

// The Scots tune, with its pick-up note.
Buffer auldLangSyne()
{
    const auto melody = parseJianpu("0 0 0 5, 1. 1_ 1 3 2. 1_ 2 3 1. 1_ 3 5 6 - - 6"
                                    "5. 3_ 3 1 2. 1_ 2 3 1. 6,_ 6, 5, 1 - - 6"
                                    "5. 3_ 3 1 2. 1_ 2 6 5. 3_ 3 5 6 - - 1'"
                                    "5. 3_ 3 1 2. 1_ 2 3 1. 6,_ 6, 5, 1 - - -",
                                    keyC5);
    const auto chords = parseChords("1 1 5 1 4 1 5 4 1 1 5 1 4 1 5 4 1", keyC5, 4);
    Arrangement a;
    a.bpm = 84;
    a.lead = Lead::Flute;
    a.backing = Backing::Harp;
    // The rests already leave three beats of backing before the tune, about 2.1 seconds at 84 bpm.
    a.introBars = 0;
    a.seed = seedOf("auld lang syne");
    return renderPiece(melody, chords, a);
}

Buffer afternoonLoop()
{
    // Eight chords of 4 beats and two melody lines of 16 beats both make 32, so tune and harmony
    // come round together when the loop repeats.
    const auto chords = parseChords("1 6 4 5 1 6 4 5", keyC4, 4);
    const auto melody = parseJianpu("5 3 1 3 3 - 1 6, 4 6 1' 6 5 - - 0"
                                    "3 5 1' 7 6 - 3 - 4 3 2 1 2 - - 0",
                                    keyC5);
    Arrangement a;
    a.bpm = 84;
    a.lead = Lead::MusicBox;
    a.leadGain = 0.7;
    a.backing = Backing::Harp;
    a.seed = seedOf("afternoon");
    return renderLoop(chords, a, melody);
}

Buffer cradleLoop()
{
    // In three-four time each chord lasts one bar of 3 beats, which has to agree with beatsPerBar
    // below. 16 chords make 48 beats, the length of the two melody lines of 24.
    const auto chords = parseChords("1 4 1 5 1 4 5 1 1 4 1 5 6 4 5 1", keyF4, 3);
    const auto melody = parseJianpu("5 - 3 4 - 6 5 - 3 2 - - 3 - 5 6 - 1' 7 - 5 1' - -"
                                    "1' - 5 6 - 4 5 - 3 2 - 5, 6, - 1 4 - 6 5 - 2 1 - -",
                                    keyF4 + 12);
    Arrangement a;
    a.bpm = 76;
    a.beatsPerBar = 3;
    a.lead = Lead::MusicBox;
    a.leadGain = 0.8;
    a.backing = Backing::Pad;
    a.bassLine = true;
    a.seed = seedOf("cradle");
    return renderLoop(chords, a, melody);
}

Buffer bambooLoop()
{
    const auto chords = parseChords("1 6 4 1 1 6 5 1", keyG4 - 12, 4);
    // The tune keeps to degrees 1, 2, 3, 5 and 6, the pentatonic scale that the zither's open
    // fifths suit. The chords are rooted an octave below it.
    const auto melody = parseJianpu("3 5 6 - 5 3 2 - 1 2 3 5 3 - - -"
                                    "6 5 3 5 2 3 1 - 6, 1 2 3 1 - - -",
                                    keyG4);
    Arrangement a;
    a.bpm = 70;
    a.lead = Lead::Flute;
    a.leadGain = 0.75;
    a.backing = Backing::Zither;
    a.bassLine = false;
    a.seed = seedOf("bamboo");
    return renderLoop(chords, a, melody);
}

} // namespace

QVector<TrackSpec> musicTracks()
{
    // The entries hold the functions themselves, so building this list renders nothing; the work
    // is done when a caller invokes render.
    return {{QStringLiteral("music/sing/茉莉花.mp3"), jasmine, 80},
            {QStringLiteral("music/sing/小星星.mp3"), twinkle, 80},
            {QStringLiteral("music/sing/两只老虎.mp3"), twoTigers, 80},
            {QStringLiteral("music/music/送别.mp3"), farewell, 80},
            {QStringLiteral("music/music/欢乐颂.mp3"), odeToJoy, 80},
            {QStringLiteral("music/music/友谊地久天长.mp3"), auldLangSyne, 80},
            {QStringLiteral("music/bgm/午后阳光.mp3"), afternoonLoop, 80},
            {QStringLiteral("music/bgm/星空摇篮.mp3"), cradleLoop, 80},
            {QStringLiteral("music/bgm/竹林小憩.mp3"), bambooLoop, 80}};
}

Buffer alarmChime()
{
    // A rising arpeggio of music-box bells, answered once an octave up.
    const double notes[][2]
            = {{84, 0.0}, {88, 0.16}, {91, 0.32}, {96, 0.48}, {91, 1.25}, {96, 1.41}, {100, 1.57}};
    Buffer mix;
    for (const auto &note : notes)
        mixInto(mix, bell(midiToHz(note[0]), 2.4), samplesOf(note[1], musicRate));
    addReverb(mix, musicRate, 0.3, 0.8);
    // The length is fixed before the fade, so that the fade-out ends at the cut: at 4.2 seconds,
    // with the last 0.8 falling to silence. Cutting after the fade could end the chime with a
    // click.
    mix.resize(size_t(samplesOf(4.2, musicRate)), 0.0f);
    fade(mix, musicRate, 0.005, 0.8);
    normalise(mix, 0.8);
    return mix;
}

} // namespace demoassets
