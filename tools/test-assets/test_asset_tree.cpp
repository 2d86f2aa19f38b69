#include "test_asset_tree.h"

#include "character/movie_table.h"
#include "media/clip_categories.h"
#include "gif_writer.h"
#include "mp3_writer.h"
#include "tones.h"
#include "wav_writer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <array>

namespace testassets {
namespace {

// Goes both to the tone generator and to the writers. The two must get the same rate, or the
// sounds would play at the wrong pitch and length.
constexpr int sampleRate = 44100;

// One pitch per sound, in the order of soundNames(): the white keys up from A4. A sound past the
// end of the list takes the key an octave above the one seven places before it, so a new
// category gets a tone of its own without an edit here.
constexpr std::array<double, 14> pitches {440.0, 494.0, 523.0,  587.0,  659.0,  698.0,  784.0,
                                          880.0, 988.0, 1047.0, 1175.0, 1319.0, 1397.0, 1568.0};

// The index must not be negative. Past the list it recurses: index 14 gives 2 * pitch(7) = 1760,
// and index 21 gives 2 * pitch(14) = 3520.
double pitch(int index)
{
    return index < int(pitches.size()) ? pitches[std::size_t(index)] : 2 * pitch(index - 7);
}

// Built once, on the first call. A tone depends on a name's place in soundNames(), so a category
// inserted midway shifts the tone of every sound after it.
const QHash<QString, double> &tones()
{
    static const QHash<QString, double> table = [] {
        QHash<QString, double> byName;
        const QStringList names = soundNames();
        for (int i = 0; i < names.size(); ++i)
            byName.insert(names.at(i), pitch(i));
        return byName;
    }();
    return table;
}

// Returns a pointer into the shared table, not to be freed. Null means the name is not a category,
// which callers use to pick out the single sounds.
const ClipCategoryName *categoryNamed(const QString &name)
{
    for (const ClipCategoryName &category : clipCategoryNames) {
        if (name == QLatin1String(category.name))
            return &category;
    }
    return nullptr;
}

// Always returns false, so a failing function can set the message and return in one statement. A
// null error just drops the message.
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
        // A new QImage holds uninitialised pixels, so it has to be cleared before anything is
        // drawn.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(figureRect(), colour);
        // A small mark that moves, so the movie really animates.
        painter.fillRect(QRect(100 + frame * 40, 100, 40, 40), colour.darker(150));
        // Painting ends before the image is copied into the frame list.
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
    // The inset of 2 pixels on each side keeps the smoothed edge inside the picture: a 30x30 icon
    // gets a 26x26 disc.
    painter.drawEllipse(QRectF(2, 2, size.width() - 4, size.height() - 4));
    painter.end();
    if (!image.save(path, "PNG"))
        return report(error, path + ": cannot write the picture");
    return true;
}

} // namespace

QStringList moviePaths()
{
    return movieFiles();
}

// The hue step relies on there being 13 movies: index 1 gives hue 27 and index 12 gives 332, but
// index 13 would wrap to 0, the first movie's hue. An unknown path gives an invalid colour.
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
    return clipCategoryFolders();
}

// An unknown name gives 0, not an error.
double toneHz(const QString &soundName)
{
    return tones().value(soundName, 0.0);
}

QStringList soundNames()
{
    return QStringList {"welcome", "byebee"} + categories() + QStringList {"wendro"};
}

// Categories are looked up first, and their kind decides the length. An unknown name falls through
// to 0.6.
double soundSeconds(const QString &soundName)
{
    if (const ClipCategoryName *category = categoryNamed(soundName))
        return category->kind == ClipKind::Track ? 1.5 : 0.6;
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

// For a category "laugh" this gives music/laugh/laugh1.mp3 and music/laugh/laugh2.mp3. Any other
// name except "wendro" is taken as a single MP3 directly under music/, with no check that it is
// known.
QStringList soundFiles(const QString &soundName)
{
    if (categoryNamed(soundName)) {
        QStringList files;
        for (const QString &clip : clipNames(soundName))
            files.append("music/" + soundName + "/" + clip);
        return files;
    }
    if (soundName == "wendro")
        return {"music/wendro.wav"};
    return {"music/" + soundName + ".mp3"};
}

// Does not create the root folder, so that must already exist.
bool writeManifest(const QString &root, QString *error)
{
    QJsonArray movies;
    for (const MovieRow &row : movieTable) {
        // The file name in the row must match an entry of moviePaths() exactly, or the colour is
        // written as 0, 0, 0.
        const QColor colour = movieColour(QString::fromLatin1(row.file));
        movies.append(
                QJsonObject {{"file", QString::fromLatin1(row.file)},
                             {"state", row.state},
                             {"role", QString::fromLatin1(row.role)},
                             {"colour", QJsonArray {colour.red(), colour.green(), colour.blue()}}});
    }
    QJsonArray sounds;
    for (const QString &name : soundNames()) {
        QJsonObject sound {{"name", name},
                           {"files", QJsonArray::fromStringList(soundFiles(name))},
                           {"hz", toneHz(name)},
                           {"seconds", soundSeconds(name)}};
        // Only categories carry "kind"; readers must expect it to be absent for the single sounds.
        if (const ClipCategoryName *category = categoryNamed(name))
            sound["kind"] = category->kind == ClipKind::Track ? "track" : "voice";
        sounds.append(sound);
    }
    const QRect figure = figureRect();
    const QJsonObject manifest {
            {"movies", movies},
            {"figureRect", QJsonArray {figure.x(), figure.y(), figure.width(), figure.height()}},
            {"sounds", sounds}};
    QFile file(QDir(root).filePath("test-assets.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(manifest).toJson()) < 0)
        return report(error, file.fileName() + ": " + file.errorString());
    return true;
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
    // mkpath also creates missing parents, the root included, and succeeds if the folder is
    // already there, so the tree can be written again over an old one.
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
        if (!writeToneMp3(dir.filePath(soundFiles(single).front()), toneHz(single),
                          soundSeconds(single), error))
            return false;
    }
    // Handled apart from the other single sounds because it is a WAV, not an MP3.
    const QString chime = soundFiles("wendro").front();
    QString why;
    if (!assetkit::writeWav(
                dir.filePath(chime),
                assetkit::sineTone(toneHz("wendro"), soundSeconds("wendro"), sampleRate),
                sampleRate, 1, assetkit::WavLayout::Pcm, &why))
        return report(error, chime + ": " + why);
    for (const QString &category : categories()) {
        const QString folder = "music/" + category;
        if (!dir.mkpath(folder))
            return report(error, folder + ": cannot make the folder");
        // Both clips of a category get the same tone and length, so the tone tells which category
        // is playing but not which clip.
        for (const QString &clip : soundFiles(category)) {
            if (!writeToneMp3(dir.filePath(clip), toneHz(category), soundSeconds(category), error))
                return false;
        }
    }
    return true;
}

} // namespace testassets
