#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <QVector>

#include <memory>

namespace testsupport {

// Records the null sink's monitor (nullsink.monitor of the test desktop's sound server) as 16-bit
// stereo at 44.1 kHz into a temporary file, from start() to stop(). On Linux parec records; a
// Windows program under Wine cannot start parec, so there Qt's QAudioInput records the default
// recording device, which the tests point at the monitor (PULSE_SOURCE=nullsink.monitor).
// Recording goes on while the caller's event loop runs (QTest::qWait and the QTRY_ macros).
class MonitorRecording
{
public:
    static constexpr int sampleRate = 44100;

    MonitorRecording();
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording &) = delete;
    MonitorRecording &operator=(const MonitorRecording &) = delete;

    // Starts, and returns once the stream delivers (false if it never does within 5 s): sound
    // played from then on is on the recording.
    bool start();
    // Waits, running the event loop, while recording goes on.
    void record(int msec);
    // How much has been recorded so far. Under Wine the recording arrives a fifth of a second at
    // a time, so this may lag the sound by as much.
    double secondsSoFar() const;
    // The left channel recorded so far, as stop() gives it, while recording goes on.
    QVector<double> samplesSoFar() const;
    // Stops and returns the left channel as values in [-1, 1].
    QVector<double> stop();
    // What went wrong in start(), for the failure message.
    QString error() const { return m_error; }

private:
    class Backend;
    QTemporaryFile m_file;
    std::unique_ptr<Backend> m_backend;
    QVector<double> m_left;
    bool m_stopped = false;
    QString m_error;
};

} // namespace testsupport
