#include "platform/play_sound.h"

#include "platform/sound_server.h"

#include "platform/pulse/wav_file.h"
#include "platform/regular_file.h"
#include "support/log_categories.h"

#include <QString>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

// Each write holds about 10 ms and the server keeps about 40 ms queued, so a purge is heard
// within a few tens of milliseconds.
constexpr int writeMsec = 10;
constexpr int queuedMsec = 40;
// The most a ten-minute alarm sound needs: 48 kHz stereo in 32-bit samples (230 MB), with room
// for the header and other chunks. A larger file is refused before anything is read.
constexpr qint64 largestFile = qint64(10 * 60) * 48000 * 2 * 4 + 1024 * 1024;
// At exit the playback thread is given this long to end; one held by a file or a sound server
// that stopped answering is left behind, and ends with the process.
constexpr auto exitLimit = std::chrono::milliseconds(1000);

std::optional<WavSound> loadWav(const std::string &path)
{
    const QString name = QString::fromStdString(path);
    const RegularFileContents file = readRegularFile(name, largestFile);
    if (!file.isRead()) {
        qCDebug(tavelinAlarm) << "cannot read the alarm sound" << name << ":" << file.failure;
        return std::nullopt;
    }
    std::optional<WavSound> sound
            = parseWav(reinterpret_cast<const uint8_t *>(file.bytes.constData()),
                       std::size_t(file.bytes.size()));
    if (!sound)
        qCDebug(tavelinAlarm) << "the alarm sound is no WAV file it can play:" << name;
    return sound;
}

pa_sample_format_t serverFormat(WavSound::Encoding encoding)
{
    switch (encoding) {
    case WavSound::Encoding::Unsigned8:
        return PA_SAMPLE_U8;
    case WavSound::Encoding::Signed16:
        return PA_SAMPLE_S16LE;
    case WavSound::Encoding::Signed24:
        return PA_SAMPLE_S24LE;
    case WavSound::Encoding::Signed32:
        return PA_SAMPLE_S32LE;
    case WavSound::Encoding::Float32:
    case WavSound::Encoding::Float64:
        return PA_SAMPLE_FLOAT32LE;
    }
    return PA_SAMPLE_INVALID;
}

// The sound server has no 64-bit float samples; 32 bits lose nothing that can be heard.
void narrowFloat64(WavSound &sound)
{
    if (sound.encoding != WavSound::Encoding::Float64)
        return;
    std::vector<uint8_t> narrowed(sound.samples.size() / 2);
    for (std::size_t i = 0; i * 8 < sound.samples.size(); ++i) {
        double wide;
        std::memcpy(&wide, sound.samples.data() + i * 8, 8);
        const float narrow = float(wide);
        std::memcpy(narrowed.data() + i * 4, &narrow, 4);
    }
    sound.samples.swap(narrowed);
    sound.encoding = WavSound::Encoding::Float32;
}

// A sound server that cannot be reached means no alarm will ever be heard: said once on stderr,
// unless her start-up already said there is none. Other failures to open a stream are the
// developer's business (tavelin.alarm).
void reportNoServer(int error)
{
    if (error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER) {
        if (claimNoSoundServerLine())
            qCWarning(tavelinAlarm,
                      "the alarm will be silent: no sound server answers (PulseAudio or PipeWire: "
                      "%s)",
                      pa_strerror(error));
        return;
    }
    qCDebug(tavelinAlarm, "the alarm's sound cannot start: %s", pa_strerror(error));
}

// What the caller and the playback thread share. The thread holds it too, so a thread left behind
// at exit still has it.
struct PlayerState
{
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::string> pending; // a sound rung and not yet taken by the thread
    uint64_t generation = 0;
    bool playing = false;
    bool quitting = false;
    bool ended = false; // the thread has left its loop

    bool isCurrent(uint64_t of)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return of == generation;
    }
};

void play(PlayerState &state, const std::string &path, uint64_t generation);

void playLoop(const std::shared_ptr<PlayerState> &state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->quitting || state->pending; });
        if (state->quitting)
            break;
        const std::string path = *state->pending;
        state->pending.reset();
        const uint64_t generation = state->generation;
        state->playing = true;
        lock.unlock();
        play(*state, path, generation);
        lock.lock();
        state->playing = false;
        state->wake.notify_all();
    }
    state->ended = true;
    state->wake.notify_all();
}

// One playback thread plays one sound at a time. Every Ring and Purge bumps the generation; the
// sound being played stops as soon as its generation is no longer the current one.
class AlarmPlayer
{
public:
    ~AlarmPlayer()
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->quitting = true;
        ++m_state->generation;
        m_state->wake.notify_all();
        if (!m_thread.joinable())
            return;
        const bool ended
                = m_state->wake.wait_for(lock, exitLimit, [this] { return m_state->ended; });
        lock.unlock();
        if (ended) {
            m_thread.join();
        } else {
            qCDebug(tavelinAlarm,
                    "the alarm's sound did not stop in time; the process ends without it");
            m_thread.detach();
        }
    }

    void ring(const char *path)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_thread.joinable())
            m_thread = std::thread(playLoop, m_state);
        m_state->pending = std::string(path);
        ++m_state->generation;
        m_state->wake.notify_all();
    }

    // Returns once the sound that was playing is off the server, so what follows is silence; a
    // server that stopped answering cannot hold the caller longer than half a second.
    void purge()
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->pending.reset();
        ++m_state->generation;
        m_state->wake.notify_all();
        m_state->wake.wait_for(lock, std::chrono::milliseconds(500),
                               [this] { return !m_state->playing; });
    }

private:
    std::shared_ptr<PlayerState> m_state = std::make_shared<PlayerState>();
    std::thread m_thread;
};

void play(PlayerState &state, const std::string &path, uint64_t generation)
{
    std::optional<WavSound> sound = loadWav(path);
    if (!sound || sound->samples.empty() || !state.isCurrent(generation))
        return;
    narrowFloat64(*sound);

    pa_sample_spec spec;
    spec.format = serverFormat(sound->encoding);
    spec.rate = uint32_t(sound->sampleRate);
    spec.channels = uint8_t(sound->channels);
    pa_channel_map channelMap;
    pa_channel_map_init_extend(&channelMap, spec.channels, PA_CHANNEL_MAP_WAVEEX);
    const std::size_t frameBytes = pa_frame_size(&spec);
    const std::size_t writeBytes
            = std::max<std::size_t>(1, pa_usec_to_bytes(writeMsec * 1000, &spec) / frameBytes)
            * frameBytes;
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(pa_usec_to_bytes(queuedMsec * 1000, &spec));
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(writeBytes);
    buffer.fragsize = uint32_t(-1);

    int error = 0;
    pa_simple *stream = pa_simple_new(nullptr, "tavelin", PA_STREAM_PLAYBACK, nullptr, "alarm",
                                      &spec, &channelMap, &buffer, &error);
    if (!stream) {
        reportNoServer(error);
        return;
    }
    bool cut = false;
    for (std::size_t at = 0; at < sound->samples.size(); at += writeBytes) {
        if (!state.isCurrent(generation)) {
            cut = true;
            break;
        }
        const std::size_t bytes = std::min(writeBytes, sound->samples.size() - at);
        if (pa_simple_write(stream, sound->samples.data() + at, bytes, &error) < 0) {
            qCDebug(tavelinAlarm, "the alarm's sound stopped: %s", pa_strerror(error));
            cut = true;
            break;
        }
    }
    if (cut || !state.isCurrent(generation))
        pa_simple_flush(stream, &error);
    else
        pa_simple_drain(stream, &error);
    pa_simple_free(stream);
}

AlarmPlayer &alarmPlayer()
{
    static AlarmPlayer player;
    return player;
}

} // namespace

// Every call plays asynchronously; flags other than SND_PURGE change nothing.
bool sound::platformPlaySound(const char *soundPath, unsigned flags)
{
    if ((flags & SND_PURGE) || !soundPath) {
        alarmPlayer().purge();
        return true;
    }
    alarmPlayer().ring(soundPath);
    return true;
}
