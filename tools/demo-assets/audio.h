#pragma once

#include <cstdint>
#include <vector>

namespace demoassets {

using Buffer = std::vector<float>; // mono samples, nominally within -1..1

constexpr int musicRate = 44100;

// A small seeded generator (xorshift64*), so every noise is the same on every run.
class Rng
{
public:
    explicit Rng(uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }
    double uniform(); // 0 <= x < 1
    double symmetric() { return 2 * uniform() - 1; } // -1 <= x < 1

private:
    uint64_t m_state;
};

// A seed from a name, stable across runs and builds (unlike qHash, which is salted).
uint64_t seedOf(const char *name);

// A second-order filter section (RBJ cookbook).
class Biquad
{
public:
    static Biquad lowPass(double hz, double q, int rate);
    static Biquad highPass(double hz, double q, int rate);
    static Biquad bandPass(double hz, double q, int rate);
    float process(float x);

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

double midiToHz(double midi);
int samplesOf(double seconds, int rate);

// Adds source into target from sample `at`, growing target as needed.
void mixInto(Buffer &target, const Buffer &source, int at, float gain = 1.0f);
// A plate-like reverb (Schroeder: parallel combs, then all-passes); mix is the wet share.
void addReverb(Buffer &buffer, int rate, double mix, double size = 0.8);
// Wraps the tail beyond `period` samples onto the start, so the buffer loops without a seam.
void foldLoop(Buffer &buffer, int period);
// Linear fades at both ends, in seconds.
void fade(Buffer &buffer, int rate, double in, double out);
// Scales to the given peak; returns the factor used.
double normalise(Buffer &buffer, double peak);
// Changes playback speed by `factor` (>1 is faster and higher), keeping the sample rate.
Buffer resample(const Buffer &buffer, double factor);
std::vector<int16_t> toPcm(const Buffer &buffer);

} // namespace demoassets
