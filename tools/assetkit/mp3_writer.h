#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace assetkit {

// Encodes mono 16-bit samples as a constant-bit-rate MP3 with an Info header, so players know
// the exact length. Returns false and sets *error when encoding or writing fails.
bool writeMp3(const QString &path, const std::vector<int16_t> &samples, int sampleRate,
              int kbps = 64, QString *error = nullptr);

} // namespace assetkit
