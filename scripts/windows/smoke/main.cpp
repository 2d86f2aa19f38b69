// Checks what the Windows build relies on from its Qt: the image codecs, QMovie on a GIF, a
// widget on the offscreen platform with fonts, std::mutex from the POSIX thread model, and a media
// service for QMediaPlayer. Prints what it finds; exits non-zero when something is missing.
#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QTextStream>
#include <mutex>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    int failures = 0;
    auto check = [&](bool ok, const QString &what) {
        out << (ok ? "ok   " : "FAIL ") << what << '\n';
        failures += ok ? 0 : 1;
    };

    out << "platform: " << QGuiApplication::platformName() << '\n';
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char *format : {"gif", "png", "jpg"})
        check(formats.contains(format), QStringLiteral("image format %1").arg(format));

    // A 1x1 GIF, played by QMovie in a label.
    QByteArray gif
            = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    QBuffer gifBuffer(&gif);
    QMovie movie(&gifBuffer, "gif");
    QLabel label;
    label.setMovie(&movie);
    movie.start();
    label.show();
    app.processEvents();
    check(movie.isValid() && movie.currentImage().size() == QSize(1, 1), "QMovie decodes a GIF");
    check(label.isVisible() && label.windowHandle() != nullptr, "a widget shows");

    const QStringList families = QFontDatabase().families();
    check(!families.isEmpty(), QStringLiteral("fonts (%1)").arg(families.join(", ")));

    std::mutex mutex;
    check(mutex.try_lock(), "std::mutex");
    mutex.unlock();

    QMediaPlayer player;
    const bool available = player.availability() == QMultimedia::Available;
    check(available,
          QStringLiteral("QMediaPlayer has a media service (availability %1)")
                  .arg(int(player.availability())));

    out << (failures == 0 ? "smoke: all checks passed" : "smoke: some checks failed") << '\n';
    return failures == 0 ? 0 : 1;
}
