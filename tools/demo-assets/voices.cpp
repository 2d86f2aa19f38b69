/*
 * Produces the voice clips from three sources: sounds made by the formant voice, lines taken from
 * a bank of ready speech, and longer lines laid over a music-box bed. spokenLines gives the texts
 * and their keys; a bank filled under those keys has to exist before the render functions listed
 * by voiceSounds are called, as they look their speech up in it. The sound functions describe a
 * clip as timed points for voiceLine, and then joins such a sound to a line. Everything stays at
 * speechRate except babble, which converts to musicRate.
 */
#include "voices.h"

#include "instruments.h"
#include "score.h"
#include "speech.h"

#include <cmath>

namespace demoassets {
namespace {

// ---- non-verbal sounds, from the formant voice ------------------------------------------------

// Short vowel bursts with a breathy h before each, falling in pitch: "hihihi", "ahaha".
Buffer giggle(char vowelName, int bursts, double fromHz, double toHz, uint64_t seed)
{
    // The same generator shapes the bursts and then goes on into voiceLine, so one more or one
    // fewer draw changes the rest of the clip even with the same seed.
    Rng rng(seed);
    const Vowel v = vowelOf(vowelName);
    std::vector<VoicePoint> points;
    double t = 0.03;
    for (int k = 0; k < bursts; ++k) {
        // The bursts step evenly from fromHz to toHz: five from 620 to 500 give 620, 590, 560, 530
        // and 500. The max keeps a single burst from dividing by zero; it then uses fromHz.
        const double hz = fromHz + (toHz - fromHz) * k / std::max(1, bursts - 1);
        const double jitter = 1 + 0.04 * rng.symmetric();
        // The last burst is drawn out by 0.08 seconds. The length has to stay above 0.075, or the
        // point at length - 0.03 would come before the one at 0.045 and the points would no longer
        // be in time order.
        const double length = 0.09 + 0.02 * rng.uniform() + (k == bursts - 1 ? 0.08 : 0);
        // For the h, the fifth value starts high while the fourth is still zero; the two trade
        // places as the vowel opens. The jitter scales every point of a burst alike, so its pitch
        // contour keeps its shape.
        points.push_back({t, hz * jitter, v, 0.0, 0.95});
        points.push_back({t + 0.03, hz * jitter, v, 0.45, 0.85});
        points.push_back({t + 0.045, hz * 1.06 * jitter, v, 1.0, 0.18});
        points.push_back({t + length - 0.03, hz * jitter, v, 0.8, 0.2, 0.2});
        points.push_back({t + length, hz * 0.93 * jitter, v, 0.0, 0.3});
        t += length + 0.05 + 0.02 * rng.uniform();
    }
    // A last point at zero, after the final gap, gives the clip a silent end.
    points.push_back({t + 0.08, toHz, v, 0.0, 0.0});
    Buffer out = voiceLine(points, speechRate, rng);
    normalise(out, 0.8);
    return out;
}

// A ticklish "kyaa!": a click of breath, then "i" gliding up into a trembling "a".
Buffer squeal(double peakHz, uint64_t seed)
{
    Rng rng(seed);
    const Vowel i = vowelOf('i'), a = vowelOf('a');
    // All pitches are fractions of peakHz, so the shape moves as a whole: 900 starts at 630,
    // reaches 900 at 0.2 seconds, touches 918 and falls to 648. The vowel changes from i to a
    // between 0.06 and 0.2 seconds, during the steepest rise.
    const std::vector<VoicePoint> points {
            {0.02, peakHz * 0.7, i, 0.0, 1.0},         {0.035, peakHz * 0.7, i, 0.6, 0.9},
            {0.06, peakHz * 0.75, i, 0.9, 0.15},       {0.2, peakHz, a, 1.0, 0.1, 0.3},
            {0.45, peakHz * 1.02, a, 0.95, 0.12, 0.7}, {0.62, peakHz * 0.8, a, 0.6, 0.2, 0.5},
            {0.72, peakHz * 0.72, a, 0.0, 0.3},        {0.8, peakHz * 0.72, a, 0.0, 0.0}};
    Buffer out = voiceLine(points, speechRate, rng);
    normalise(out, 0.8);
    return out;
}

// A huff through the nose, "hmph!", then a puff of breath.
Buffer huff(uint64_t seed)
{
    Rng rng(seed);
    const Vowel m = vowelOf('m'), u = vowelOf('u');
    // The pitch sinks from 330 to 240 while the closed m opens into u. At 0.52 seconds the fourth
    // value is already zero and the fifth still full, which leaves the puff of breath at the end.
    const std::vector<VoicePoint> points {{0.02, 330, m, 0.0, 0.9},  {0.05, 330, m, 0.8, 0.5},
                                          {0.09, 320, m, 1.0, 0.2},  {0.22, 250, m, 0.9, 0.3},
                                          {0.26, 240, u, 0.5, 0.95}, {0.34, 240, u, 0.35, 1.0},
                                          {0.52, 240, u, 0.0, 1.0},  {0.58, 240, u, 0.0, 0.0}};
    Buffer out = voiceLine(points, speechRate, rng);
    normalise(out, 0.8);
    return out;
}

// A pleased hum rising at the end: "mm-hm!".
Buffer hum(uint64_t seed)
{
    Rng rng(seed);
    const Vowel m = vowelOf('m'), u = vowelOf('u');
    // The fourth value is zero from 0.27 to 0.34 seconds, and this gap splits the hum into its two
    // syllables. The first sinks from 450 to 400, the second climbs from 430 to 560.
    const std::vector<VoicePoint> points {
            {0.02, 440, m, 0.0, 0.3},      {0.06, 450, m, 0.9, 0.15},
            {0.22, 400, m, 0.8, 0.15},     {0.27, 400, m, 0.0, 0.2},
            {0.34, 420, m, 0.0, 0.2},      {0.38, 430, m, 0.9, 0.12},
            {0.55, 560, u, 1.0, 0.1, 0.3}, {0.72, 540, u, 0.8, 0.12, 0.5},
            {0.82, 520, u, 0.0, 0.2},      {0.9, 520, u, 0.0, 0.0}};
    Buffer out = voiceLine(points, speechRate, rng);
    normalise(out, 0.75);
    return out;
}

// ---- assembling clips -------------------------------------------------------------------------

Buffer spoken(const SpeechBank &bank, const QString &key)
{
    // QHash::value returns an empty buffer for an unknown key, so a mistyped key yields an empty
    // clip and no error.
    return bank.value(key);
}

// A sound followed by a spoken line, with a short pause between.
Buffer then(const Buffer &first, const Buffer &second)
{
    Buffer out = first;
    // This adds 1837 zero samples, about 83 ms. Speech from Speaker::say brings another 50 ms of
    // its own, so the gap heard is longer than the one set here.
    out.resize(out.size() + size_t(speechRate / 12), 0.0f);
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

// The babble over a soft music-box bed, at musicRate.
Buffer babble(const Buffer &speech, int key, uint64_t seed)
{
    // Converts the speech to the rate of the bed, so that it keeps its pitch and speed when both
    // are played at musicRate.
    Buffer voice = resample(speech, double(speechRate) / musicRate);
    // The extra second is half a second of music before the voice and half a second after it.
    const double seconds = double(voice.size()) / musicRate + 1.0;
    // A bar of four beats at 100 bpm lasts 2.4 seconds, so this has to change together with a.bpm
    // below. Speech of 7 seconds needs 8 / 2.4 = 3.3, rounded up to 4 bars. As seconds is at least
    // 1, there is always at least one bar.
    const int bars = int(std::ceil(seconds / (4 * 60.0 / 100)));
    std::string degrees;
    // The factor 2 steps over the spaces in the pattern: bars 0 to 3 read indexes 0, 2, 4 and 6,
    // and bar 4 starts again at 0.
    for (int bar = 0; bar < bars; ++bar)
        degrees += "1 4 5 1"[size_t((bar % 4) * 2)];
    Arrangement a;
    a.bpm = 100;
    a.lead = Lead::MusicBox;
    a.backing = Backing::MusicBox;
    a.pad = true;
    a.bassLine = false;
    a.introBars = 0;
    a.seed = seed;
    // With no melody, renderPiece plays the accompaniment alone and leaves room for the voice.
    Buffer bed = renderPiece({}, parseChords(degrees, key, 4), a);
    // The bed is cut to the speech rather than to whole bars. For 7 seconds of speech it lasts
    // 8.8: the voice runs from 0.5 to 7.5, and the fade-out begins at 8.0, after the last word.
    bed.resize(size_t(samplesOf(seconds + 0.8, musicRate)), 0.0f);
    fade(bed, musicRate, 0.3, 0.8);
    // The bed is brought down before the voice is added, which sets the balance between them; the
    // second normalise sets the level of the sum and leaves that balance alone.
    normalise(bed, 0.22);
    mixInto(bed, voice, samplesOf(0.5, musicRate), 1.0f);
    normalise(bed, 0.9);
    return bed;
}

} // namespace

QVector<SpokenLine> spokenLines()
{
    // The keys are looked up by name in voiceSounds, so renaming one means changing it there too.
    // The order counts as well, because espeak-ng carries state from one line to the next.
    return {{"welcome", QStringLiteral("你好呀！我是小枫，今天也请多多关照哦！")},
            {"byebee", QStringLiteral("拜拜啦，下次再见哦！")},
            {"laugh", QStringLiteral("嘻嘻，太好笑了！")},
            {"angry1", QStringLiteral("哼！不理你了！")},
            {"angry2", QStringLiteral("讨厌啦！")},
            {"cute1", QStringLiteral("呀！好痒呀！")},
            {"cute2", QStringLiteral("耳朵不可以摸啦！")},
            {"niko1", QStringLiteral("嘿嘿，好开心！")},
            {"niko2", QStringLiteral("最喜欢你啦！")},
            {"head1", QStringLiteral("摸摸头，嘿嘿。")},
            {"head2", QStringLiteral("再摸一下嘛！")},
            {"head3", QStringLiteral("呀，头发要乱啦！")},
            {"talk1a", QStringLiteral("今天天气真好呀。")},
            {"talk1b", QStringLiteral("唔，我有点困了。")},
            {"talk1c", QStringLiteral("你在做什么呢？")},
            {"talk2a", QStringLiteral("要不要一起听歌呀？右键点我就可以哦！")},
            {"talk2b", QStringLiteral("记得多喝水，也让眼睛休息一下吧！")},
            {"talk2c", QStringLiteral("我会一直在这里陪着你的。")},
            {"chaos1",
             QStringLiteral("四是四，十是十，十四是十四，四十是四十。"
                            "吃葡萄不吐葡萄皮，不吃葡萄倒吐葡萄皮！")},
            {"chaos2", QStringLiteral("嗯，今天吃什么好呢？草莓蛋糕？还是布丁？唔，都想吃！")},
            {"chaos3", QStringLiteral("小枫天气预报！今天晴转多云，适合晒太阳，也适合睡午觉哦！")}};
}

QVector<VoiceSpec> voiceSounds()
{
    // The returned function keeps only the pointer to key. That holds because the keys passed in
    // are string literals, which outlive the list; a temporary string would leave it dangling.
    auto line = [](const char *key) {
        return [key](const SpeechBank &bank) { return spoken(bank, QLatin1String(key)); };
    };
    // The rate in each entry has to be the one its function renders at, or the clip would play at
    // the wrong pitch and speed.
    const int r = speechRate;
    return {{QStringLiteral("music/welcome.mp3"), r, line("welcome")},
            {QStringLiteral("music/byebee.mp3"), r, line("byebee")},
            {QStringLiteral("music/laugh/嘻嘻嘻.mp3"), r,
             [](const SpeechBank &) { return giggle('i', 5, 620, 500, seedOf("hihi")); }},
            {QStringLiteral("music/laugh/啊哈哈.mp3"), r,
             [](const SpeechBank &) { return giggle('a', 4, 560, 430, seedOf("ahaha")); }},
            {QStringLiteral("music/laugh/太好笑了.mp3"), r,
             [](const SpeechBank &bank) {
                 return then(giggle('e', 3, 600, 520, seedOf("ehe")), spoken(bank, "laugh"));
             }},
            {QStringLiteral("music/angry/哼.mp3"), r,
             [](const SpeechBank &) { return huff(seedOf("hmph")); }},
            {QStringLiteral("music/angry/不理你了.mp3"), r, line("angry1")},
            {QStringLiteral("music/angry/讨厌啦.mp3"), r,
             [](const SpeechBank &bank) {
                 // This huff has a seed of its own, so it is a different take from the one in the
                 // clip without words.
                 return then(huff(seedOf("hmph2")), spoken(bank, "angry2"));
             }},
            {QStringLiteral("music/cute/呀.mp3"), r,
             [](const SpeechBank &) { return squeal(900, seedOf("kyaa")); }},
            {QStringLiteral("music/cute/好痒.mp3"), r,
             [](const SpeechBank &bank) {
                 return then(squeal(820, seedOf("kya")), spoken(bank, "cute1"));
             }},
            {QStringLiteral("music/cute/耳朵.mp3"), r, line("cute2")},
            {QStringLiteral("music/niko/嗯哼.mp3"), r,
             [](const SpeechBank &) { return hum(seedOf("mmhm")); }},
            {QStringLiteral("music/niko/好开心.mp3"), r, line("niko1")},
            {QStringLiteral("music/niko/最喜欢你.mp3"), r, line("niko2")},
            {QStringLiteral("music/head/摸摸头.mp3"), r, line("head1")},
            {QStringLiteral("music/head/再摸一下.mp3"), r, line("head2")},
            {QStringLiteral("music/head/头发乱了.mp3"), r, line("head3")},
            {QStringLiteral("music/talk1/天气真好.mp3"), r, line("talk1a")},
            {QStringLiteral("music/talk1/有点困.mp3"), r, line("talk1b")},
            {QStringLiteral("music/talk1/在做什么.mp3"), r, line("talk1c")},
            {QStringLiteral("music/talk2/一起听歌.mp3"), r, line("talk2a")},
            {QStringLiteral("music/talk2/多喝水.mp3"), r, line("talk2b")},
            {QStringLiteral("music/talk2/陪着你.mp3"), r, line("talk2c")},
            {QStringLiteral("music/chaos/绕口令.mp3"), musicRate,
             [](const SpeechBank &bank) { return babble(bank.value("chaos1"), 60, seedOf("c1")); },
             64},
            {QStringLiteral("music/chaos/碎碎念.mp3"), musicRate,
             [](const SpeechBank &bank) { return babble(bank.value("chaos2"), 65, seedOf("c2")); },
             64},
            {QStringLiteral("music/chaos/天气预报.mp3"), musicRate,
             [](const SpeechBank &bank) { return babble(bank.value("chaos3"), 67, seedOf("c3")); },
             64}};
}

} // namespace demoassets
