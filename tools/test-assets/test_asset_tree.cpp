#include "test_asset_tree.h"

#include "character/movie_table.h"
#include "media/clip_categories.h"
#include "gif_writer.h"
#include "mp3_writer.h"
#include "tones.h"
#include "wav_writer.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace testassets {
namespace {

constexpr int sampleRate = 44100;

const QHash<QString, double> &tones()
{
    static const QHash<QString, double> table {
            {"welcome", 440.0}, {"byebee", 494.0}, {"laugh", 523.0},  {"angry", 587.0},
            {"cute", 659.0},    {"niko", 698.0},   {"head", 784.0},   {"talk1", 880.0},
            {"talk2", 988.0},   {"sing", 1047.0},  {"music", 1175.0}, {"bgm", 1319.0},
            {"chaos", 1397.0},  {"wendro", 1568.0}};
    return table;
}

bool report(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool writeMovie(const QString &path, const QColor &colour, QString *error)
{
    QVector<assetkit::GifFrame> frames;
    for (int frame = 0; frame < 2; ++frame) {
        QImage image(720, 600, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(figureRect(), colour);
        // A small mark that moves, so the movie really animates.
        painter.fillRect(QRect(100 + frame * 40, 100, 40, 40), colour.darker(150));
        painter.end();
        frames.push_back({image, 100});
    }
    QString why;
    if (!assetkit::writeGif(path, frames, &why))
        return report(error, path + ": " + why);
    return true;
}

bool writeIcon(const QString &path, const QSize &size, const QColor &colour, QString *error)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, size.width() - 4, size.height() - 4));
    painter.end();
    if (!image.save(path, "PNG"))
        return report(error, path + ": cannot write the picture");
    return true;
}

} // namespace

QStringList moviePaths()
{
    QStringList paths;
    for (const MovieRow &row : movieTable)
        paths.append(QString::fromLatin1(row.file));
    return paths;
}

QColor movieColour(const QString &moviePath)
{
    const int index = moviePaths().indexOf(moviePath);
    if (index < 0)
        return QColor();
    // Hues spread round the wheel, so no two movies are alike.
    return QColor::fromHsv((index * 360 / 13) % 360, 220, 230);
}

QRect figureRect()
{
    return QRect(160, 40, 400, 540);
}

QStringList categories()
{
    QStringList names;
    for (const ClipCategoryName &category : clipCategoryNames)
        names.append(QString::fromLatin1(category.name));
    return names;
}

double toneHz(const QString &soundName)
{
    return tones().value(soundName, 0.0);
}

double soundSeconds(const QString &soundName)
{
    static const QStringList tracks {"sing", "music", "bgm", "chaos"};
    if (tracks.contains(soundName))
        return 1.5;
    if (soundName == "wendro")
        return 2.0;
    if (soundName == "welcome" || soundName == "byebee")
        return 1.0;
    return 0.6;
}

QStringList clipNames(const QString &category)
{
    return {category + "1.mp3", category + "2.mp3"};
}

bool writeToneMp3(const QString &path, double hz, double seconds, QString *error)
{
    QString why;
    if (!assetkit::writeMp3(path, assetkit::sineTone(hz, seconds, sampleRate), sampleRate, 64,
                            &why))
        return report(error, path + ": " + why);
    return true;
}

bool writeTree(const QString &root, QString *error)
{
    QDir dir(root);
    if (!dir.mkpath("image") || !dir.mkpath("music"))
        return report(error, root + ": cannot make the asset folders");
    for (const QString &movie : moviePaths()) {
        if (!writeMovie(dir.filePath(movie), movieColour(movie), error))
            return false;
    }
    if (!writeIcon(dir.filePath("image/play.png"), {30, 30}, Qt::darkGreen, error)
        || !writeIcon(dir.filePath("image/pause.png"), {30, 30}, Qt::darkYellow, error)
        || !writeIcon(dir.filePath("image/stop.png"), {30, 30}, Qt::darkRed, error)
        || !writeIcon(dir.filePath("image/tavelinclock.png"), {150, 100}, Qt::darkCyan, error))
        return false;
    for (const QString &single : {QStringLiteral("welcome"), QStringLiteral("byebee")}) {
        if (!writeToneMp3(dir.filePath("music/" + single + ".mp3"), toneHz(single),
                          soundSeconds(single), error))
            return false;
    }
    QString why;
    if (!assetkit::writeWav(
                dir.filePath("music/wendro.wav"),
                assetkit::sineTone(toneHz("wendro"), soundSeconds("wendro"), sampleRate),
                sampleRate, 1, assetkit::WavLayout::Pcm, &why))
        return report(error, "music/wendro.wav: " + why);
    for (const QString &category : categories()) {
        const QString folder = "music/" + category;
        if (!dir.mkpath(folder))
            return report(error, folder + ": cannot make the folder");
        for (const QString &clip : clipNames(category)) {
            if (!writeToneMp3(dir.filePath(folder + "/" + clip), toneHz(category),
                              soundSeconds(category), error))
                return false;
        }
    }
    return true;
}

} // namespace testassets
