#pragma once

// The alarm's sound call, with the contract of Windows' PlaySound for the two uses it has:
//   Ring:  PlaySound("music/wendro.wav", SND_ASYNC) starts the WAV file and returns at once; the
//          sound plays once, without repeating. A new Ring cuts off the sound that is playing.
//   Purge: PlaySound(nullptr, SND_PURGE) stops the sound that is playing.
// It may be called from any thread. A missing or unreadable file plays nothing. The result says
// whether the call was taken; the alarm does not look at it.
//
// <windows.h> defines PlaySound, SND_ASYNC and SND_PURGE as macros. They are set aside while this
// header declares our own names, so it reads the same whether or not <windows.h> came first.
#pragma push_macro("PlaySound")
#pragma push_macro("SND_ASYNC")
#pragma push_macro("SND_PURGE")
#undef PlaySound
#undef SND_ASYNC
#undef SND_PURGE

namespace sound {

// Our own flags, with the values of the Windows ones, so callers need no Windows header.
inline constexpr unsigned SND_ASYNC = 0x0001;
inline constexpr unsigned SND_PURGE = 0x0040;

bool PlaySound(const char *soundPath, unsigned flags);

// What each platform provides behind PlaySound: play_sound_windows.cpp calls the real PlaySound,
// play_sound_pulse.cpp plays through PulseAudio.
bool platformPlaySound(const char *soundPath, unsigned flags);

// Where PlaySound sends its calls. Tests put their own in place of the platform's.
class SoundSink
{
public:
    virtual ~SoundSink() = default;
    virtual bool playSound(const char *soundPath, unsigned flags) = 0;
};

// Routes PlaySound to sink from now on; nullptr restores the platform's sound. Returns the sink
// that was in place (nullptr for the platform's).
SoundSink *installSoundSink(SoundSink *sink);

} // namespace sound

#pragma pop_macro("SND_PURGE")
#pragma pop_macro("SND_ASYNC")
#pragma pop_macro("PlaySound")
