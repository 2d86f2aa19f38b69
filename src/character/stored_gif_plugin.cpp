#include "character/stored_gif_plugin.h"

#include "character/frame_store.h"
#include "character/stored_gif_format.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QImageIOHandler>
#include <QMovie>
#include <QPixmap>
#include <QVariant>
#include <QtPlugin>

#include <cstdlib>
#include <memory>

Q_IMPORT_PLUGIN(StoredGifPlugin)

namespace {

const char formatName[] = "tavelin-stored-gif";

// The file a stored movie's reader is given. Asked for a format by name, QImageReader still lets
// every plugin look at the device first, and Qt's GIF plugin takes any device that starts like a
// GIF, whatever the name. So this device shows the reader no bytes: only the frame store reads the
// file, and the name picks the handler. It is a QFile, so the movie keeps the file's name, but it
// never opens the file: the store reads it whole and closes it, so the user may replace or rename
// it while she runs (on Windows too), and a FIFO in its place blocks nothing.
class StoredGifFile : public QFile
{
public:
    using QFile::QFile;

    // Opens as a missing file fails where there is no regular file, a FIFO or a folder in its
    // place among them.
    bool open(OpenMode mode) override
    {
        return regularFileStamp(fileName()).exists() && QIODevice::open(mode);
    }
    void close() override { QIODevice::close(); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return 0; }
    bool seek(qint64 pos) override { return QIODevice::seek(pos); }
    bool atEnd() const override { return true; }

    // While set, the movie's reads give a 1x1 clear frame and ask the store nothing
    // (releaseStoppedFrame).
    bool releasing = false;
    // Once set, the movie's reads give a clear frame of the frame's size: its frames are painted
    // from the store (leaveFramesToStore).
    bool paintedFromStore = false;

protected:
    qint64 readData(char *, qint64) override { return 0; }
};

// A clear frame of the given size, shared by every read that gives one: a movie holds it as its
// frame at no cost. Its pixels are zeroed pages of their own that nothing writes, so they take no
// resident memory.
QImage clearFrame(const QSize &size)
{
    static QImage shared;
    if (shared.size() != size && !size.isEmpty()) {
        const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
        void *pixels = std::calloc(size_t(bytes), 1);
        shared = pixels
                ? QImage(static_cast<uchar *>(pixels), size.width(), size.height(),
                         size.width() * 4, QImage::Format_ARGB32_Premultiplied, std::free, pixels)
                : QImage();
    }
    return shared;
}

// A GIF read from its frame store. QMovie loops by jumping back to frame 0, which the store can
// always do, so the file is not opened again at every loop as Qt's own reader needs.
class StoredGifHandler : public QImageIOHandler
{
public:
    explicit StoredGifHandler(std::shared_ptr<FrameStore> store)
        : store(std::move(store))
    {
    }

    bool canRead() const override
    {
        return releasing() || (store->isReadable() && store->offersFrame(next));
    }

    bool read(QImage *image) override
    {
        if (releasing()) {
            *image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            image->fill(0);
            current = next++;
            return true;
        }
        if (paintedFromStore()) {
            // Decoded, as the delay after it is asked next, but not composed.
            const QImage clear = clearFrame(store->frameSize(next));
            if (!clear.isNull()) {
                *image = clear;
                current = next++;
                return true;
            }
        }
        const QImage frame = store->frame(next);
        if (frame.isNull())
            return false;
        *image = frame;
        current = next++;
        return true;
    }

    bool jumpToImage(int imageNumber) override
    {
        // Back to the start always succeeds, whatever the file has become: QMovie would otherwise
        // rewind by opening the file itself, with a reader of its own.
        if (imageNumber != 0 && !releasing()
            && (!store->isReadable() || !store->offersFrame(imageNumber)))
            return false;
        next = imageNumber;
        return true;
    }
    bool jumpToNextImage() override { return jumpToImage(next); }
    int imageCount() const override { return store->imageCount(); }
    int loopCount() const override { return store->loopCount(); }
    int nextImageDelay() const override { return store->delayAfter(current); }
    int currentImageNumber() const override { return current; }

    bool supportsOption(ImageOption option) const override { return option == Animation; }
    QVariant option(ImageOption option) const override
    {
        return option == Animation ? QVariant(true) : QVariant();
    }

private:
    bool releasing() const
    {
        const auto *file = dynamic_cast<const StoredGifFile *>(device());
        return file && file->releasing;
    }
    bool paintedFromStore() const
    {
        const auto *file = dynamic_cast<const StoredGifFile *>(device());
        return file && file->paintedFromStore;
    }
    std::shared_ptr<FrameStore> store;
    int next = 0; // the frame the next read gives
    int current = -1; // the frame the latest read gave
};

QString fileNameOf(QIODevice *device)
{
    const auto *file = dynamic_cast<const StoredGifFile *>(device);
    return file ? file->fileName() : QString();
}

} // namespace

QMovie *newStoredGifMovie(const QString &path, QObject *parent)
{
    auto *file = new StoredGifFile(path);
    auto *movie = new QMovie(file, QByteArray(formatName), parent);
    // The movie's reader goes first in ~QMovie, and the file with the movie's children after it.
    file->setParent(movie);
    return movie;
}

void releaseStoppedFrame(QMovie *movie)
{
    auto *file = dynamic_cast<StoredGifFile *>(movie->device());
    if (!file || movie->state() != QMovie::NotRunning || movie->loopCount() >= 0
        || movie->currentPixmap().isNull() || movie->frameRect().size() == QSize(1, 1))
        return;
    // A frame is read only where the movie steps, so it steps twice, reading the small frame:
    // once to frame 0 (where it was not there already), once as it starts. Stopping then sets it
    // to start from frame 0 again.
    file->releasing = true;
    movie->jumpToFrame(0);
    movie->start();
    movie->stop();
    file->releasing = false;
}

void leaveFramesToStore(QMovie *movie)
{
    if (auto *file = dynamic_cast<StoredGifFile *>(movie->device()))
        file->paintedFromStore = true;
}

QImageIOPlugin::Capabilities StoredGifPlugin::capabilities(QIODevice *device,
                                                           const QByteArray &format) const
{
    // Only asked for by name, and only for the movies' own files.
    if (format != formatName || (device && fileNameOf(device).isEmpty()))
        return {};
    return CanRead;
}

QImageIOHandler *StoredGifPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new StoredGifHandler(FrameStore::forFile(fileNameOf(device)));
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
