#include "monitor_recording_backend.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace testsupport {

struct MonitorRecording::Backend::State
{
    QFile file;
    std::unique_ptr<QAudioInput> input;
};

MonitorRecording::Backend::Backend()
    : m_state(std::make_unique<State>())
{
}

MonitorRecording::Backend::~Backend()
{
    stop();
}

namespace {

// Wine names each PulseAudio source by its description: the test desktop describes its sinks by
// their names, so the monitor is "Monitor of nullsink" (quietsink's must not be taken). Without
// one of that name, the default recording device.
QAudioDeviceInfo monitorDevice()
{
    for (const QAudioDeviceInfo &device : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
        if (device.deviceName().contains("Monitor of nullsink", Qt::CaseInsensitive))
            return device;
    }
    return QAudioDeviceInfo::defaultInputDevice();
}

} // namespace

bool MonitorRecording::Backend::start(const QString &path, int rate, QString *error)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec("audio/pcm");
    const QAudioDeviceInfo device = monitorDevice();
    if (device.isNull()) {
        *error = "no recording device";
        return false;
    }
    if (!device.isFormatSupported(format)) {
        *error = "the recording device " + device.deviceName() + " takes no 44.1 kHz 16-bit stereo";
        return false;
    }
    m_state->file.setFileName(path);
    if (!m_state->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = "cannot write " + path;
        return false;
    }
    static bool told = false;
    if (!told)
        qInfo("recording from \"%s\"", qPrintable(device.deviceName()));
    told = true;
    m_state->input = std::make_unique<QAudioInput>(device, format);
    // Qt hands the device five blocks and gives each back to it only when this thread's event
    // loop has written it out, so the buffer is what a stalled test thread can miss before sound
    // is lost. At a load of 30 on 15 cores a buffer of 40 ms lost 0.85 s of a 3 s recording; one
    // second of buffer lost nothing.
    m_state->input->setBufferSize(rate * 4); // one second, in blocks of 200 ms
    m_state->input->start(&m_state->file);
    if (m_state->input->error() != QAudio::NoError) {
        *error = QString("QAudioInput on %1 failed to start (error %2)")
                         .arg(device.deviceName())
                         .arg(int(m_state->input->error()));
        return false;
    }
    return true;
}

void MonitorRecording::Backend::stop()
{
    if (!m_state->input)
        return;
    // The block being filled holds the last moments before the stop, and Qt drops a block that
    // is not full when it stops: wait until that block has come (within a second).
    const qint64 before = m_state->file.size();
    QElapsedTimer waited;
    waited.start();
    while (m_state->file.size() == before && waited.elapsed() < 1000)
        QTest::qWait(20);
    m_state->input->stop();
    m_state->input.reset();
    m_state->file.close();
}

} // namespace testsupport
