#pragma once

#include "platform/play_sound.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <mutex>
#include <vector>

namespace sound {

// A sink that plays nothing and remembers every call, with the thread that made it. It installs
// itself for its lifetime.
class SoundCallRecorder : public SoundSink
{
public:
    struct Call
    {
        QString soundPath; // empty for a null sound
        bool nullSound = false;
        unsigned flags = 0;
        QThread *thread = nullptr;
    };

    SoundCallRecorder();
    ~SoundCallRecorder() override;
    SoundCallRecorder(const SoundCallRecorder &) = delete;
    SoundCallRecorder &operator=(const SoundCallRecorder &) = delete;

    bool playSound(const char *soundPath, unsigned flags) override;
    std::vector<Call> calls() const;
    // The calls in brief, as the alarm makes them: "ring" for music/wendro.wav with SND_ASYNC,
    // "purge" for a null sound with SND_PURGE, "other" for anything else.
    QStringList kinds() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    SoundSink *m_previous = nullptr;
};

} // namespace sound
