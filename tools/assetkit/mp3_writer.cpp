/*
 * Encodes mono 16-bit samples to MP3 in memory with LAME, then puts the result on disk in one
 * write. Setup, encoding, flush and header patch must run in that order, and each failure returns
 * before the target name is touched.
 */
#include "mp3_writer.h"

#include <lame/lame.h>

#include <QSaveFile>

#include <memory>

namespace assetkit {

bool writeMp3(const QString &path, const std::vector<int16_t> &samples, int sampleRate, int kbps,
              QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags *)> lame(lame_init(), lame_close);
    if (!lame)
        return fail(QStringLiteral("cannot start the MP3 encoder"));
    lame_set_in_samplerate(lame.get(), sampleRate);
    lame_set_out_samplerate(lame.get(), sampleRate);
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 5);
    lame_set_bWriteVbrTag(lame.get(), 1);
    // With no ID3 tag put in front, the stream starts at the reserved frame, so the header copy to
    // offset 0 below lands on it.
    lame_set_write_id3tag_automatic(lame.get(), 0);
    // The settings above take effect here, so they must all precede this call and encoding must
    // follow it.
    if (lame_init_params(lame.get()) < 0)
        return fail(QStringLiteral("the MP3 encoder refuses its settings"));

    // LAME's worst case is 1.25 bytes a sample plus 7200; the rest leaves the flush room. 44100
    // samples give 55125 + 23584 = 78709 bytes.
    std::vector<unsigned char> encoded(samples.size() * 5 / 4 + 7200 + 16384);
    int written = lame_encode_buffer(lame.get(), samples.data(), samples.data(),
                                     int(samples.size()), encoded.data(), int(encoded.size()));
    if (written < 0)
        return fail(QStringLiteral("MP3 encoding failed"));
    const int flushed = lame_encode_flush(lame.get(), encoded.data() + written,
                                          int(encoded.size()) - written);
    if (flushed < 0)
        return fail(QStringLiteral("MP3 encoding failed"));
    encoded.resize(size_t(written + flushed));

    // The encoder kept the first frame free for the Info header; fill it in.
    std::vector<unsigned char> tag(8192);
    // Valid only after the flush, since the header records totals for the whole stream.
    const size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= encoded.size())
        std::copy(tag.begin(), tag.begin() + long(tagSize), encoded.begin());

    // The file appears under its name only once all of it is written and closed; unbuffered, so
    // a short write is seen here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(reinterpret_cast<const char *>(encoded.data()), qint64(encoded.size()))
                != qint64(encoded.size())
        || !file.commit())
        return fail(QStringLiteral("cannot write the whole file (is the disk full?)"));
    return true;
}

} // namespace assetkit
