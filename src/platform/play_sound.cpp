/*
 * Forwards each sound call to the installed sink, or to the platform while none is installed.
 */
#include "platform/play_sound.h"

#include <atomic>

namespace sound {
namespace {

std::atomic<SoundSink *> installedSink {nullptr};

} // namespace

bool PlaySound(const char *soundPath, unsigned flags)
{
    // Loaded once, so the test and the call use the same pointer.
    if (SoundSink *sink = installedSink.load())
        return sink->playSound(soundPath, flags);
    return platformPlaySound(soundPath, flags);
}

SoundSink *installSoundSink(SoundSink *sink)
{
    return installedSink.exchange(sink);
}

} // namespace sound
