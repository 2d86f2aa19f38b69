// <windows.h> comes first on purpose: play_sound.h must read the same after it, with Windows'
// PlaySound, SND_ASYNC and SND_PURGE macros in place (it sets them aside and puts them back).
#include <windows.h>
#include <mmsystem.h>

#include "platform/play_sound.h"

#include "platform/asset_paths.h"

#include <QDir>
#include <QString>

#include <string>

// Our flags carry the values of the Windows ones, so they pass through unchanged; a path is always
// a file name here. The wide call is named directly, whatever UNICODE says.
bool sound::platformPlaySound(const char *soundPath, unsigned flags)
{
    if (!soundPath)
        return ::PlaySoundW(nullptr, nullptr, flags) != FALSE;
    // A relative name would be looked up along Windows' search path, which tries the program's
    // own folder before the working folder; her sounds are the working folder's.
    const std::wstring path
            = QDir::toNativeSeparators(assetFilePath(QString::fromUtf8(soundPath))).toStdWString();
    return ::PlaySoundW(path.c_str(), nullptr, flags | SND_FILENAME) != FALSE;
}
