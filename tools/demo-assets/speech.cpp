/*
 * Turns Mandarin text into float samples with espeak-ng. start has to succeed before say is used,
 * since it loads the voice and registers collect, the callback through which espeak-ng hands over
 * its audio. say points the shared collecting pointer at its own buffer, runs the synthesis to its
 * end, then trims, filters, speeds up, levels and pads the result. Because of that one pointer,
 * two calls of say must not overlap.
 */
#include "speech.h"

#include <espeak-ng/espeak_ng.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace demoassets {
namespace {

// The voice variant: espeak-ng's fifth female voice, breathy and light, on the Mandarin voice.
constexpr const char *voiceName = "cmn+f5";

Buffer *collecting = nullptr;

int collect(short *samples, int count, espeak_EVENT *)
{
    if (samples && collecting) {
        for (int i = 0; i < count; ++i)
            collecting->push_back(samples[i] / 32768.0f);
    }
    return 0;
}

void trimSilence(Buffer &buffer, float threshold)
{
    auto loud = [threshold](float s) { return std::abs(s) > threshold; };
    const auto first = std::find_if(buffer.begin(), buffer.end(), loud);
    const auto last = std::find_if(buffer.rbegin(), buffer.rend(), loud).base();
    // When no sample is above the threshold, first is end() and last is begin(); without this test
    // an invalid range would be copied.
    if (first >= last) {
        buffer.clear();
        return;
    }
    buffer = Buffer(first, last);
}

} // namespace

bool Speaker::start(QString *error)
{
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    // Each step runs only if the one before succeeded, so status still holds the first failure
    // when the message is built.
    if (status == ENS_OK)
        status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status == ENS_OK)
        status = espeak_ng_SetVoiceByName(voiceName);
    if (status != ENS_OK) {
        char message[512] = {};
        espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
        espeak_ng_ClearErrorContext(&context);
        if (error)
            *error = QStringLiteral("espeak-ng cannot load the voice %1: %2")
                             .arg(QLatin1String(voiceName), QString::fromLocal8Bit(message));
        return false;
    }
    // In synchronous mode the samples arrive through this callback, so it has to be set before the
    // first synthesis.
    espeak_SetSynthCallback(collect);
    return true;
}

Buffer Speaker::say(const QString &text, const SpeechStyle &style)
{
    Buffer raw;
    collecting = &raw;
    // espeak-ng's breath and roughness draw on rand(); a fixed seed per line keeps them alike.
    std::srand(1);
    espeak_ng_SetVoiceByName(voiceName);
    espeak_SetParameter(espeakPITCH, style.pitch, 0);
    espeak_SetParameter(espeakRANGE, style.range, 0);
    // The later speed-up is divided out here: 250 / 1.1 asks for 227 words a minute, which then
    // play at about 250.
    espeak_SetParameter(espeakRATE, int(std::lround(style.wordsPerMinute / style.brighten)), 0);
    const QByteArray utf8 = text.toUtf8();
    // The size counts the terminating zero byte, hence the + 1.
    espeak_ng_Synthesize(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8, nullptr, nullptr);
    espeak_ng_Synchronize();
    // raw is local, so the pointer must not outlive this call.
    collecting = nullptr;

    trimSilence(raw, 0.004f);
    Biquad lowCut = Biquad::highPass(90, 0.7, speechRate);
    for (float &sample : raw)
        sample = lowCut.process(sample);
    Buffer bright = resample(raw, style.brighten);
    normalise(bright, 0.85);
    // A breath of silence before and after, so players start and stop cleanly.
    Buffer padded(size_t(speechRate / 20), 0.0f);
    padded.insert(padded.end(), bright.begin(), bright.end());
    padded.resize(padded.size() + size_t(speechRate / 10), 0.0f);
    return padded;
}

} // namespace demoassets
