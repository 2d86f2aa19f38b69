/*
 * Lets a backend write raw sound into a temporary file and judges progress by the file's size
 * alone. stop() ends the backend before it reads the file back, so that the samples it decodes
 * include the last ones written.
 */
#include "monitor_recording.h"

#include "monitor_recording_backend.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>

namespace testsupport {

MonitorRecording::MonitorRecording() = default;

MonitorRecording::~MonitorRecording()
{
    stop();
}

bool MonitorRecording::start()
{
    // Opening creates the file and gives it the name the backend needs.
    if (!m_file.open()) {
        m_error = "cannot make the recording's file";
        return false;
    }
    m_backend = std::make_unique<Backend>();
    if (!m_backend->start(m_file.fileName(), sampleRate, &m_error))
        return false;
    // Recording runs once the stream delivers data.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(m_file.fileName()).size() == 0 && waited.elapsed() < 5000)
        QTest::qWait(20);
    if (QFileInfo(m_file.fileName()).size() == 0) {
        m_error = "the recording delivered nothing within 5 s";
        return false;
    }
    return true;
}

void MonitorRecording::record(int msec)
{
    QTest::qWait(msec);
}

double MonitorRecording::secondsSoFar() const
{
    // A frame is two channels of two bytes, so 176400 bytes make one second.
    return double(QFileInfo(m_file.fileName()).size()) / (4.0 * sampleRate);
}

QVector<double> MonitorRecording::stop()
{
    // A repeated call, such as the destructor's, returns the samples already decoded.
    if (m_stopped || !m_backend)
        return m_left;
    m_stopped = true;
    m_backend->stop();
    QFile raw(m_file.fileName());
    raw.open(QIODevice::ReadOnly);
    const QByteArray data = raw.readAll();
    // Left comes first in each frame and the step of 4 passes over the right; an incomplete last
    // frame is dropped. A sample of -16384 becomes -0.5.
    for (int at = 0; at + 4 <= data.size(); at += 4)
        m_left.append(qFromLittleEndian<qint16>(data.constData() + at) / 32768.0);
    return m_left;
}

} // namespace testsupport
