/*
 * Takes the place of the program's sound sink and logs each call under a mutex, so sounds may come
 * from one thread while the test reads from another. Readers get copies, and destruction puts the
 * earlier sink back.
 */
#include "sound_call_recorder.h"

namespace sound {

SoundCallRecorder::SoundCallRecorder()
    : m_previous(installSoundSink(this))
{
}

SoundCallRecorder::~SoundCallRecorder()
{
    installSoundSink(m_previous);
}

bool SoundCallRecorder::playSound(const char *soundPath, unsigned flags)
{
    Call call;
    // Kept apart because a null path and an empty one both leave soundPath empty, and only the
    // null one can count as a purge.
    call.nullSound = soundPath == nullptr;
    if (soundPath)
        call.soundPath = QString::fromUtf8(soundPath);
    call.flags = flags;
    call.thread = QThread::currentThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
    return true;
}

std::vector<SoundCallRecorder::Call> SoundCallRecorder::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

QStringList SoundCallRecorder::kinds() const
{
    QStringList kinds;
    // Loops over a copy, so the mutex is not held meanwhile.
    for (const Call &call : calls()) {
        if (call.soundPath == "music/wendro.wav" && call.flags == SND_ASYNC)
            kinds << "ring";
        else if (call.nullSound && call.flags == SND_PURGE)
            kinds << "purge";
        else
            kinds << "other";
    }
    return kinds;
}

void SoundCallRecorder::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

} // namespace sound
