#include "platform/play_sound.h"

#include <QString>

#include <string>

#include <windows.h>
#include <mmsystem.h>

// windows.h names its own PlaySound, SND_ASYNC and SND_PURGE as macros. Our flags carry the same
// values, so they pass through unchanged; a path is always a file name here.
#undef PlaySound

bool sound::platformPlaySound(const char *soundPath, unsigned flags)
{
    if (!soundPath)
        return ::PlaySoundW(nullptr, nullptr, flags) != FALSE;
    const std::wstring path = QString::fromUtf8(soundPath).toStdWString();
    return ::PlaySoundW(path.c_str(), nullptr, flags | SND_FILENAME) != FALSE;
}
