/*
 * Makes and shapes mono sound in float buffers: seeded noise, filters, mixing, reverb, loops,
 * fades, levels and speed. The buffer helpers work in place, except resample and toPcm, which
 * return new data. Samples may pass 1 while parts are summed, so normalise belongs before toPcm,
 * which cuts off what is still too loud. foldLoop belongs after addReverb, whose tail it wraps
 * round to the start.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>

namespace demoassets {

double Rng::uniform()
{
    // A zero state would stay zero for good; the constructor's + 1 keeps seed 0 from giving one.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    const uint64_t value = m_state * 0x2545F4914F6CDD1Dull;
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53.
    return double(value >> 11) / double(1ull << 53);
}

uint64_t seedOf(const char *name)
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (const char *c = name; *c; ++c) {
        // The cast gives bytes above 127 the same hash whether char is signed or not.
        hash ^= uint8_t(*c);
        hash *= 1099511628211ull;
    }
    return hash;
}

Biquad Biquad::lowPass(double hz, double q, int rate)
{
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    Biquad f;
    const double a0 = 1 + alpha;
    // Dividing by a0 here spares process a division per sample. A constant input passes with gain
    // 1. q must not be 0.
    f.b0 = (1 - c) / 2 / a0;
    f.b1 = (1 - c) / a0;
    f.b2 = (1 - c) / 2 / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::highPass(double hz, double q, int rate)
{
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    Biquad f;
    const double a0 = 1 + alpha;
    // The three b values sum to 0, so a constant offset is filtered out.
    f.b0 = (1 + c) / 2 / a0;
    f.b1 = -(1 + c) / a0;
    f.b2 = (1 + c) / 2 / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::bandPass(double hz, double q, int rate)
{
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    Biquad f;
    const double a0 = 1 + alpha;
    // The gain is 1 at hz and falls to 0 at both 0 and rate / 2.
    f.b0 = alpha / a0;
    f.b1 = 0;
    f.b2 = -alpha / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

float Biquad::process(float x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value moves first, or x1 would be lost. This history ties one filter object to one
    // signal.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return float(y);
}

double midiToHz(double midi)
{
    // Note 69 gives 440 Hz and note 81, an octave up, 880 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12);
}

int samplesOf(double seconds, int rate)
{
    return int(std::lround(seconds * rate));
}

void mixInto(Buffer &target, const Buffer &source, int at, float gain)
{
    if (at < 0)
        at = 0;
    // With 100 samples in target, 50 in source and at = 80, target grows to 130.
    if (target.size() < size_t(at) + source.size())
        target.resize(size_t(at) + source.size(), 0.0f);
    for (size_t i = 0; i < source.size(); ++i)
        target[size_t(at) + i] += gain * source[i];
}

void addReverb(Buffer &buffer, int rate, double mix, double size)
{
    // Comb lengths in milliseconds, mutually prime in samples, as in Freeverb.
    const double combMs[] = {25.3, 26.9, 28.9, 30.7, 32.2, 33.8};
    const double allPassMs[] = {5.0, 1.7};
    const size_t tail = size_t(rate * 1.2 * size);
    Buffer dry = buffer;
    dry.resize(buffer.size() + tail, 0.0f);
    Buffer wet(dry.size(), 0.0f);
    for (double ms : combMs) {
        const size_t length = size_t(ms * rate / 1000);
        std::vector<float> line(length, 0.0f);
        size_t index = 0;
        float damped = 0;
        // The default size of 0.8 gives 0.9. At 1 or more, from size 1.2 up, the echoes would no
        // longer die away.
        const float feedback = float(0.7 + 0.25 * size);
        for (size_t i = 0; i < dry.size(); ++i) {
            const float out = line[index];
            damped = out * 0.6f + damped * 0.4f;
            line[index] = dry[i] + damped * feedback;
            wet[i] += out;
            index = (index + 1) % length;
        }
    }
    for (double ms : allPassMs) {
        const size_t length = size_t(ms * rate / 1000);
        std::vector<float> line(length, 0.0f);
        size_t index = 0;
        for (float &sample : wet) {
            const float delayed = line[index];
            const float input = sample;
            line[index] = input + delayed * 0.5f;
            sample = delayed - input * 0.5f;
            index = (index + 1) % length;
        }
    }
    const float wetGain = float(mix / std::size(combMs));
    for (size_t i = 0; i < dry.size(); ++i)
        dry[i] = float(1 - mix * 0.5) * dry[i] + wetGain * wet[i];
    // Drop the silent end of the tail.
    size_t end = dry.size();
    // Trimming stops at the original length, so a quiet ending of the input is kept.
    while (end > buffer.size() && std::abs(dry[end - 1]) < 1e-4f)
        --end;
    dry.resize(end);
    buffer.swap(dry);
}

void foldLoop(Buffer &buffer, int period)
{
    if (period <= 0 || buffer.size() <= size_t(period)) {
        buffer.resize(size_t(std::max(period, 0)), 0.0f);
        return;
    }
    // The modulo also folds tails longer than a period: with period 100, sample 250 lands on 50.
    for (size_t i = size_t(period); i < buffer.size(); ++i)
        buffer[i % size_t(period)] += buffer[i];
    buffer.resize(size_t(period));
}

void fade(Buffer &buffer, int rate, double in, double out)
{
    const size_t fadeIn = std::min(buffer.size(), size_t(in * rate));
    const size_t fadeOut = std::min(buffer.size(), size_t(out * rate));
    // A fade of no samples skips its loop, and with it the division by zero.
    for (size_t i = 0; i < fadeIn; ++i)
        buffer[i] *= float(double(i) / fadeIn);
    for (size_t i = 0; i < fadeOut; ++i)
        buffer[buffer.size() - 1 - i] *= float(double(i) / fadeOut);
}

double normalise(Buffer &buffer, double peak)
{
    float highest = 0;
    for (float sample : buffer)
        highest = std::max(highest, std::abs(sample));
    // Silence is left as it is, which avoids dividing by zero.
    if (highest <= 0)
        return 1.0;
    const double factor = peak / highest;
    for (float &sample : buffer)
        sample = float(sample * factor);
    return factor;
}

Buffer resample(const Buffer &buffer, double factor)
{
    if (buffer.empty())
        return {};
    // 100 samples at factor 2 give 50, the last read from position 98. The factor must be
    // positive.
    const size_t length = size_t(double(buffer.size() - 1) / factor) + 1;
    Buffer out(length);
    // Cubic (Catmull-Rom) interpolation keeps speech clear when shifting it up a little.
    auto at = [&](long i) { return buffer[size_t(std::clamp(i, 0L, long(buffer.size()) - 1))]; };
    for (size_t n = 0; n < length; ++n) {
        const double position = n * factor;
        const long i = long(position);
        const double t = position - i;
        const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        out[n] = float(
                p1
                + 0.5 * t
                        * (p2 - p0
                           + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0))));
    }
    return out;
}

std::vector<int16_t> toPcm(const Buffer &buffer)
{
    std::vector<int16_t> pcm(buffer.size());
    // Scaling by 32767 on both sides means -32768 does not occur.
    for (size_t i = 0; i < buffer.size(); ++i)
        pcm[i] = int16_t(std::lround(std::clamp(buffer[i], -1.0f, 1.0f) * 32767));
    return pcm;
}

} // namespace demoassets
