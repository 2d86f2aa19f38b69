/*
 * Records through a backend that writes raw stereo samples to a temporary file, then reads that
 * file back as the left channel. start() makes the file, hands its name to the backend and polls
 * the size until data comes. Until stop(), each look at the samples decodes the whole file again;
 * afterwards the list kept by stop() is returned.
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
    // A frame is two channels of 2 bytes, so 176400 bytes make one second.
    return double(QFileInfo(m_file.fileName()).size()) / (4.0 * sampleRate);
}

namespace {

QVector<double> leftChannel(const QString &path)
{
    QFile raw(path);
    raw.open(QIODevice::ReadOnly);
    const QByteArray data = raw.readAll();
    QVector<double> left;
    left.reserve(data.size() / 4);
    // Takes whole frames only, leaving out one still being written; 16384 becomes 0.5.
    for (int at = 0; at + 4 <= data.size(); at += 4)
        left.append(qFromLittleEndian<qint16>(data.constData() + at) / 32768.0);
    return left;
}

} // namespace

QVector<double> MonitorRecording::samplesSoFar() const
{
    return m_stopped ? m_left : leftChannel(m_file.fileName());
}

QVector<double> MonitorRecording::stop()
{
    // The destructor's call after an explicit stop() ends here.
    if (m_stopped || !m_backend)
        return m_left;
    m_stopped = true;
    m_backend->stop();
    m_left = leftChannel(m_file.fileName());
    return m_left;
}

} // namespace testsupport
