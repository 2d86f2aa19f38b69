/*
 * Records by running parec as a child process whose standard output goes straight into the file,
 * so the sound never passes through this program.
 */
#include "monitor_recording_backend.h"

#include <QProcess>

namespace testsupport {

struct MonitorRecording::Backend::State
{
    QProcess parec;
};

MonitorRecording::Backend::Backend()
    : m_state(std::make_unique<State>())
{
}

MonitorRecording::Backend::~Backend()
{
    stop();
}

bool MonitorRecording::Backend::start(const QString &path, int rate, QString *error)
{
    // The redirection takes effect only when set before the process starts.
    m_state->parec.setStandardOutputFile(path);
    m_state->parec.start("parec",
                         {"-d", "nullsink.monitor", "--raw", "--format=s16le",
                          QString("--rate=%1").arg(rate), "--channels=2", "--latency-msec=20"});
    if (!m_state->parec.waitForStarted(5000)) {
        *error = "parec did not start: " + m_state->parec.errorString();
        return false;
    }
    return true;
}

void MonitorRecording::Backend::stop()
{
    // Covers a parec that never started and the destructor's call after an explicit stop().
    if (m_state->parec.state() == QProcess::NotRunning)
        return;
    m_state->parec.terminate();
    m_state->parec.waitForFinished(5000);
}

} // namespace testsupport
