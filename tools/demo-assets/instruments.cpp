/*
 * Synthesises single notes and a sung line into buffers of samples, from summed sines, filtered
 * noise and a plucked-string delay line. Nothing is kept between calls except the caller's Rng:
 * flute, pluck, shaker and voiceLine draw from it, so changing the order or length of those calls
 * changes the noise in later ones. Notes are computed at musicRate, while voiceLine takes its rate
 * from the caller and gets its vowels from points that vowelOf can fill in.
 */
#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace demoassets {
namespace {

constexpr double twoPi = 2 * M_PI;

double smoothStep(double t)
{
    // Clamping lets callers pass times before or after a ramp: flute's vibrato passes a negative
    // value until 0.25 s and gets 0.
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace

Buffer flute(double hz, double seconds, Rng &rng, double gain)
{
    const int rate = musicRate;
    const double release = 0.09;
    // The release comes after `seconds`, so the buffer outlasts the nominal note and its tail can
    // overlap the next one. pad and bass do the same.
    const int count = samplesOf(seconds + release, rate);
    Buffer out(size_t(std::max(count, 0)));
    Biquad breathBand = Biquad::bandPass(std::min(hz * 2.5, 9000.0), 1.2, rate);
    Biquad chiffBand = Biquad::bandPass(std::min(hz * 4, 12000.0), 1.5, rate);
    double phase = 0;
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        const double attack = smoothStep(t / 0.045);
        const double tail = t > seconds ? 1 - smoothStep((t - seconds) / release) : 1.0;
        const double swell = 0.9 + 0.1 * smoothStep(t / 0.4);
        const double vibrato = 0.0045 * std::sin(twoPi * 5.2 * t) * smoothStep((t - 0.25) / 0.3);
        // The phase is accumulated because the pitch varies. Multiplying the varying frequency by
        // t instead would make the vibrato swing wider as the note goes on.
        phase += twoPi * hz * (1 + vibrato) / rate;
        const double tone = std::sin(phase) + 0.20 * std::sin(2 * phase + 0.3)
                + 0.09 * std::sin(3 * phase + 0.7) + 0.025 * std::sin(4 * phase);
        const double noise = rng.symmetric();
        const double breath = 0.10 * breathBand.process(float(noise)) + 0.012 * noise;
        const double chiff = 0.5 * chiffBand.process(float(noise)) * std::exp(-t / 0.018);
        // The chiff skips the attack ramp, so it is heard while the tone is still fading in.
        out[size_t(n)]
                = float(gain * 0.5 * (attack * tail * swell * (tone + breath) + chiff * tail));
    }
    return out;
}

Buffer pluck(double hz, double ring, Rng &rng, double brightness)
{
    const int rate = musicRate;
    const int count = samplesOf(ring, rate);
    // The two-point average in the loop delays half a sample, so the line is half a sample short.
    const size_t period = size_t(std::max(2L, std::lround(rate / hz - 0.5)));
    // At least two samples, so that `next` in the loop differs from `index`.
    std::vector<float> line(period);
    float smoothed = 0;
    // Weight of the previous value when smoothing the noise: 0.95 at brightness 0 gives a dull
    // pluck, 0.15 at brightness 1 a sharp one.
    const float keep = float(0.15 + 0.8 * (1 - brightness));
    for (float &sample : line) {
        smoothed = keep * smoothed + (1 - keep) * float(rng.symmetric());
        sample = smoothed;
    }
    // Loss per pass so that the note falls by 60 dB over `ring` seconds.
    const double passes = ring * rate / double(period);
    // 60 dB is a factor of 1000, spread evenly over the passes: with 441 passes, each keeps about
    // 0.984 of the level.
    const float loss = float(std::pow(0.001, 1.0 / passes));
    Buffer out(size_t(std::max(count, 0)));
    size_t index = 0;
    for (int n = 0; n < count; ++n) {
        const size_t next = (index + 1) % period;
        const float value = line[index];
        // Averaging with the sample due to play next wears down high frequencies faster than low
        // ones, so the string mellows as it rings. `value` must be read before this overwrites it.
        line[index] = loss * 0.5f * (value + line[next]);
        out[size_t(n)] = value;
        index = next;
    }
    // The line starts on a random value, so a 1 ms fade-in avoids a click. With no samples the
    // loop does not run and nothing is divided by zero.
    const int attack = std::min(count, rate / 1000);
    for (int n = 0; n < attack; ++n)
        out[size_t(n)] *= float(n) / attack;
    normalise(out, 0.5);
    return out;
}

Buffer bell(double hz, double ring)
{
    const int rate = musicRate;
    const int count = samplesOf(ring, rate);
    const double ratios[] = {1.0, 2.0, 3.01, 4.17, 5.43};
    const double gains[] = {1.0, 0.28, 0.08, 0.12, 0.05};
    const double decays[] = {1.0, 0.55, 0.35, 0.16, 0.09};
    Buffer out(size_t(std::max(count, 0)));
    for (int p = 0; p < 5; ++p) {
        const double f = hz * ratios[p];
        // Partials this close to half the sample rate are left out, since above half they would
        // fold back as false lower tones.
        if (f > rate * 0.45)
            continue;
        // With a ring of 2 s, the first partial takes 2 s to fall 60 dB and the fifth only 0.18 s.
        const double tau = ring * decays[p] / 6.9; // time constant for a 60 dB fall over the ring
        for (int n = 0; n < count; ++n) {
            const double t = double(n) / rate;
            out[size_t(n)] += float(gains[p] * std::exp(-t / tau) * std::sin(twoPi * f * t));
        }
    }
    const int attack = std::min(count, rate / 500);
    for (int n = 0; n < attack; ++n)
        out[size_t(n)] *= float(n) / attack;
    // The gains add up to 1.53, so the peak cannot exceed about 0.61.
    for (float &sample : out)
        sample *= 0.4f;
    return out;
}

Buffer pad(const std::vector<double> &hz, double seconds)
{
    const int rate = musicRate;
    // Short chords get a quicker attack, so they still reach full level: 0.9 s gives 0.3 s.
    const double attack = std::min(0.6, seconds / 3), release = 0.8;
    const int count = samplesOf(seconds + release, rate);
    Buffer out(size_t(std::max(count, 0)));
    const double detunes[] = {-0.0035, 0.0, 0.004};
    for (size_t v = 0; v < hz.size(); ++v) {
        for (int d = 0; d < 3; ++d) {
            const double f = hz[v] * (1 + detunes[d]);
            const double start = 0.7 * v + 1.3 * d; // fixed phases, so every render is alike
            for (int n = 0; n < count; ++n) {
                const double t = double(n) / rate;
                double value = 0;
                for (int k = 1; k <= 5; ++k) {
                    // Harmonics rise with k, so the first one too high ends the loop: at 1200 Hz
                    // the fourth (4800) stays and the fifth is dropped.
                    if (f * k > 5000)
                        break;
                    value += std::sin(twoPi * f * k * t + start * k) / (k * k);
                }
                out[size_t(n)] += float(value);
            }
        }
    }
    // Dividing by the number of notes keeps big chords no louder at their peak than about 0.53. An
    // empty chord divides by 1 and stays silent.
    const float scale = float(0.12 / std::max<size_t>(1, hz.size()));
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        const double envelope = smoothStep(t / attack)
                * (t > seconds ? 1 - smoothStep((t - seconds) / release) : 1.0);
        out[size_t(n)] *= float(envelope) * scale;
    }
    return out;
}

Buffer bass(double hz, double seconds)
{
    const int rate = musicRate;
    const double release = 0.08;
    const int count = samplesOf(seconds + release, rate);
    Buffer out(size_t(std::max(count, 0)));
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        // After a 10 ms attack the level sinks towards 55 %, passing about 72 % at 0.25 s, until
        // the release takes it to zero.
        const double envelope = smoothStep(t / 0.01) * (0.55 + 0.45 * std::exp(-t / 0.25))
                * (t > seconds ? 1 - smoothStep((t - seconds) / release) : 1.0);
        const double phase = twoPi * hz * t;
        out[size_t(n)] = float(0.35 * envelope * (std::sin(phase) + 0.2 * std::sin(2 * phase)));
    }
    return out;
}

Buffer shaker(Rng &rng, double gain)
{
    const int rate = musicRate;
    const int count = samplesOf(0.09, rate);
    Biquad high = Biquad::highPass(6000, 0.7, rate);
    Buffer out(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        // No release is needed: by 0.09 s the decay has fallen to about 3 %.
        const double envelope = smoothStep(t / 0.004) * std::exp(-t / 0.025);
        out[size_t(n)] = float(gain * 0.18 * envelope * high.process(float(rng.symmetric())));
    }
    return out;
}

// Letters without a nasal value here keep the default of 0, and an unlisted letter gets a neutral
// vowel instead of failing.
Vowel vowelOf(char name)
{
    // A young woman's formants, raised a little for a bright voice.
    switch (name) {
    case 'a':
        return {980, 1550, 3000};
    case 'e':
        return {620, 2300, 3100};
    case 'i':
        return {380, 2800, 3500};
    case 'o':
        return {600, 1050, 2900};
    case 'u':
        return {420, 950, 2800};
    case 'l':
        return {400, 1400, 2800, 0.3};
    case 'm':
        return {290, 1300, 2600, 0.9};
    default:
        return {700, 1700, 3000};
    }
}

Buffer voiceLine(const std::vector<VoicePoint> &points, int rate, Rng &rng)
{
    if (points.empty())
        return {};
    // The last point ends the line. Points must be in time order, because `segment` only moves
    // forward.
    const double end = points.back().time;
    const int count = samplesOf(end, rate);
    Buffer out(size_t(std::max(count, 0)));
    Biquad breathBand = Biquad::bandPass(2800, 0.8, rate);
    Biquad breathLow = Biquad::lowPass(1500, 0.7, rate);
    constexpr int maxHarmonics = 40;
    double phases[maxHarmonics + 1] = {};
    double gains[maxHarmonics + 1] = {};
    size_t segment = 0;
    VoicePoint now = points.front();
    double vibratoPhase = 0, jitter = 0;
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        if (n % 32 == 0) {
            // Interpolate the parameters and refresh the harmonic amplitudes every 32 samples.
            while (segment + 1 < points.size() && points[segment + 1].time <= t)
                ++segment;
            const VoicePoint &a = points[segment];
            const VoicePoint &b = points[std::min(segment + 1, points.size() - 1)];
            const double span = b.time - a.time;
            // Before the first point k stays 0 and holds its values; at the last, a and b are the
            // same point and the zero span avoids a division. Between points at 1.0 and 1.5 s, t =
            // 1.1 gives k = 0.2, so 400 to 500 Hz reads 420.
            const double k = span > 0 ? std::clamp((t - a.time) / span, 0.0, 1.0) : 0.0;
            auto mix = [k](double x, double y) { return x + (y - x) * k; };
            now.hz = mix(a.hz, b.hz);
            now.amplitude = mix(a.amplitude, b.amplitude);
            now.breath = mix(a.breath, b.breath);
            now.vibrato = mix(a.vibrato, b.vibrato);
            now.vowel = {mix(a.vowel.f1, b.vowel.f1), mix(a.vowel.f2, b.vowel.f2),
                         mix(a.vowel.f3, b.vowel.f3), mix(a.vowel.nasal, b.vowel.nasal)};
            // Smoothed noise that drifts slowly, so the pitch wanders slightly instead of buzzing.
            jitter = 0.97 * jitter + 0.03 * rng.symmetric();
            for (int h = 1; h <= maxHarmonics; ++h) {
                const double f = now.hz * h;
                if (f > std::min(7000.0, rate * 0.45)) {
                    gains[h] = 0;
                    continue;
                }
                auto peak = [f](double centre, double width) {
                    // A resonance curve: 1 at the formant's centre and one half at `width` Hz to
                    // either side.
                    const double x = (f - centre) / width;
                    return 1.0 / (1.0 + x * x);
                };
                const Vowel &v = now.vowel;
                const double upper = 1 - 0.8 * v.nasal;
                // The 0.06 floor keeps harmonics between formants from vanishing. Nasal sounds
                // damp only the upper two: 0.9 leaves them 28 % of their strength.
                const double shape = 0.06 + peak(v.f1, 110) + 0.6 * upper * peak(v.f2, 150)
                        + 0.3 * upper * peak(v.f3, 220);
                gains[h] = shape / std::pow(h, 0.9);
            }
        }
        vibratoPhase += twoPi * 5.6 / rate;
        // Converts semitones to a frequency ratio; a bend of 0.3 semitones is about 1.017.
        const double bend
                = std::pow(2.0, (now.vibrato * std::sin(vibratoPhase) + 0.04 * jitter) / 12);
        const double f0 = now.hz * bend;
        double value = 0;
        for (int h = 1; h <= maxHarmonics; ++h) {
            if (gains[h] == 0)
                continue;
            // Each harmonic keeps its own running phase, so pitch glides cause no jumps. One
            // subtraction is enough to wrap it, as a step is less than a full turn.
            phases[h] += twoPi * f0 * h / rate;
            if (phases[h] > twoPi)
                phases[h] -= twoPi;
            value += gains[h] * std::sin(phases[h]);
        }
        const double noise = rng.symmetric();
        const double breath
                = 0.9 * breathBand.process(float(noise)) + 0.3 * breathLow.process(float(noise));
        // `breath` crossfades from pure tone at 0 to pure noise at 1.
        out[size_t(n)]
                = float(now.amplitude * (0.22 * value * (1 - now.breath) + now.breath * breath));
    }
    return out;
}

} // namespace demoassets
