#pragma once

#include "monitor_recording.h"

#include <memory>

namespace testsupport {

// What records into the file: monitor_recording_parec.cpp or monitor_recording_qaudio.cpp.
class MonitorRecording::Backend
{
public:
    Backend();
    ~Backend();
    // Starts writing raw 16-bit little-endian stereo at rate into the file at path.
    bool start(const QString &path, int rate, QString *error);
    // Stops; everything recorded is in the file when it returns.
    void stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace testsupport
