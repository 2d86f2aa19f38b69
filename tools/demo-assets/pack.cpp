/*
 * Builds the demo asset pack: it renders sounds, movies and pictures in parallel, writes them
 * under one root folder and finishes with a JSON manifest. The work is cut into jobs that share no
 * state with each other and report what they wrote as entries. Speech is synthesised on a thread
 * of its own during the first batch of jobs, and the second batch, the voices, starts only after
 * that thread is joined, because it reads the finished speech bank. The entries are then sorted by
 * file name for the manifest and the report. A separate entry point draws contact sheets of the
 * movies and writes no manifest.
 */
#include "pack.h"

#include "media/clip_categories.h"
#include "figure.h"
#include "gif_writer.h"
#include "movies.h"
#include "mp3_writer.h"
#include "pictures.h"
#include "speech.h"
#include "tracks.h"
#include "voices.h"
#include "wav_writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace demoassets {
namespace {

using JobResult = QVector<PackEntry>;

// Written last: the build counts the pack as done once it exists.
const QString manifestName = QStringLiteral("demo-pack.json");

struct Job
{
    // Returns false on failure. Text left in the error string also counts as failure, even if the
    // job returns true.
    std::function<bool(JobResult *, QString *)> run;
};

// Runs the jobs on a few threads, each taking the next job not yet taken. The results keep the
// jobs' order, so the output does not depend on which thread ran what.
bool runJobs(const std::vector<Job> &jobs, int threads, QVector<PackEntry> *entries, QString *error)
{
    // Sized up front so that each job writes only to its own slot; the workers need no lock, and
    // the vectors never reallocate under them.
    std::vector<JobResult> results(jobs.size());
    std::vector<QString> errors(jobs.size());
    std::atomic<size_t> next {0};
    auto work = [&] {
        // The atomic increment hands each index to exactly one worker. A failed job does not stop
        // the others; the queue is always drained.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            if (!jobs[i].run(&results[i], &errors[i]) && errors[i].isEmpty())
                errors[i] = QStringLiteral("failed");
        }
    };
    std::vector<std::thread> pool;
    // Needs at least one thread: with none, no job would run and the call would still return true.
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread &thread : pool)
        thread.join();
    // Read in job order after the joins, so with several failures the earliest job's message is
    // reported, whichever failed first in time. Entries of the jobs before it have been appended
    // by then, so the caller must discard them on failure.
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!errors[i].isEmpty()) {
            *error = errors[i];
            return false;
        }
        *entries += results[i];
    }
    return true;
}

bool writeSound(const QString &root, const QString &file, const Buffer &samples, int rate, int kbps,
                JobResult *result, QString *error)
{
    QString why;
    if (!assetkit::writeMp3(QDir(root).filePath(file), toPcm(samples), rate, kbps, &why)) {
        *error = file + ": " + why;
        return false;
    }
    PackEntry entry {file, QStringLiteral("mp3")};
    // Mono, so samples over rate is the length: 66150 samples at 44100 Hz give 1.5 s.
    entry.seconds = double(samples.size()) / rate;
    result->append(entry);
    return true;
}

Job movieJob(const QString &root, const QString &file)
{
    // Captures copies, since the job runs after this function has returned.
    return {[root, file](JobResult *result, QString *error) {
        const MovieScript script = movieScript(file);
        QVector<assetkit::GifFrame> frames;
        for (const Pose &pose : script.poses)
            frames.append({renderFrame(pose), script.delayMsec});
        assetkit::GifStats stats;
        QString why;
        if (!assetkit::writeGif(QDir(root).filePath(file), frames, &why, &stats)) {
            *error = file + ": " + why;
            return false;
        }
        PackEntry entry {file, QStringLiteral("movie")};
        entry.frames = frames.size();
        entry.delayMsec = script.delayMsec;
        entry.colours = stats.colours;
        double share = 0;
        // Starts at 1 because the first frame has nothing before it to differ from. The sum
        // becomes a mean over the later frames: a 216x200 rectangle on the 720x600 canvas counts
        // as 0.1. A movie of one frame gets 0 instead of a division by zero.
        for (int k = 1; k < stats.frameRects.size(); ++k) {
            const QRect &r = stats.frameRects[k];
            share += double(r.width()) * r.height() / (canvasWidth * canvasHeight);
        }
        entry.changedShare
                = stats.frameRects.size() > 1 ? share / (stats.frameRects.size() - 1) : 0;
        result->append(entry);
        return true;
    }};
}

Job picturesJob(const QString &root)
{
    return {[root](JobResult *result, QString *error) {
        for (const PictureSpec &picture : pictures()) {
            if (!picture.image.save(QDir(root).filePath(picture.file), "PNG")) {
                *error = picture.file + ": cannot write the picture";
                return false;
            }
            result->append({picture.file, QStringLiteral("picture")});
        }
        return true;
    }};
}

Job chimeJob(const QString &root)
{
    return {[root](JobResult *result, QString *error) {
        const QString file = QStringLiteral("music/wendro.wav");
        const Buffer chime = alarmChime();
        QString why;
        if (!assetkit::writeWav(QDir(root).filePath(file), toPcm(chime), musicRate, 1,
                                assetkit::WavLayout::Pcm, &why)) {
            *error = file + ": " + why;
            return false;
        }
        PackEntry entry {file, QStringLiteral("wav")};
        entry.seconds = double(chime.size()) / musicRate;
        result->append(entry);
        return true;
    }};
}

QJsonObject toJson(const PackEntry &entry)
{
    QJsonObject object {{"file", entry.file}, {"kind", entry.kind}};
    if (entry.kind == "movie") {
        object["frames"] = entry.frames;
        object["delayMsec"] = entry.delayMsec;
        // Rounded to three decimals, so 0.12345 is stored as 0.123.
        object["changedShare"] = std::round(entry.changedShare * 1000) / 1000;
        object["colours"] = entry.colours;
    } else if (entry.seconds > 0) {
        object["seconds"] = std::round(entry.seconds * 1000) / 1000;
    }
    return object;
}

bool writeManifest(const QString &root, const QVector<PackEntry> &entries, QString *error)
{
    QJsonArray files;
    for (const PackEntry &entry : entries)
        files.append(toJson(entry));
    QJsonObject regions;
    // Each region becomes an array of x, y, width and height, keyed by its name.
    for (const FigureRegion &region : figureRegions())
        regions[region.name] = QJsonArray {region.box.x(), region.box.y(), region.box.width(),
                                           region.box.height()};
    const QJsonObject manifest {{"files", files}, {"figureRegions", regions}};
    // The manifest says the pack is whole, so it appears only once all of it is on disk.
    QSaveFile file(QDir(root).filePath(manifestName));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(manifest).toJson()) < 0
        || !file.commit()) {
        *error = file.fileName() + ": " + file.errorString();
        return false;
    }
    return true;
}

} // namespace

// Both report and error must be non-null. The report is filled only on success; after a failure,
// files already written stay in place, but without a manifest.
bool writePack(const QString &root, PackReport *report, QString *error)
{
    QElapsedTimer clock;
    clock.start();
    QDir dir(root);
    // A pack written over an older one is not whole until its own manifest is written.
    if (dir.exists(manifestName) && !dir.remove(manifestName)) {
        *error = dir.filePath(manifestName) + ": cannot remove the old manifest";
        return false;
    }
    for (const QString &folder : clipCategoryFolders()) {
        // Makes missing parents too, so music/ itself comes with the first category folder. A
        // folder that already exists is no failure.
        if (!dir.mkpath("music/" + folder)) {
            *error = dir.filePath("music/" + folder) + ": cannot make the folder";
            return false;
        }
    }
    if (!dir.mkpath("image")) {
        *error = dir.filePath("image") + ": cannot make the folder";
        return false;
    }
    // hardware_concurrency may return 0 when it cannot tell; the lower bound of 2 then leaves one
    // thread for speech and one for the jobs.
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 2u, 16u));

    // espeak-ng works on one thread, in a fixed order, while the others draw and compose.
    SpeechBank bank;
    QString speechError;
    // Until the join below, bank and speechError belong to this thread alone; nothing else may
    // touch them.
    std::thread speaker([&bank, &speechError] {
        if (!Speaker::start(&speechError))
            return;
        for (const SpokenLine &line : spokenLines())
            bank.insert(line.key, Speaker::say(line.text));
    });

    std::vector<Job> jobs;
    for (const TrackSpec &track : musicTracks()) {
        jobs.push_back({[root, track](JobResult *result, QString *why) {
            return writeSound(root, track.file, track.render(), musicRate, track.kbps, result, why);
        }});
    }
    QStringList movies = movieFiles();
    // The longest movies first, so no thread is left with a big one at the end.
    std::stable_sort(movies.begin(), movies.end(), [](const QString &a, const QString &b) {
        // Builds the poses only to count them; no frame is drawn here.
        return movieScript(a).poses.size() > movieScript(b).poses.size();
    });
    for (const QString &movie : movies)
        jobs.push_back(movieJob(root, movie));
    jobs.push_back(picturesJob(root));
    jobs.push_back(chimeJob(root));

    QVector<PackEntry> entries;
    const bool drawn = runJobs(jobs, threads - 1, &entries, error);
    // Joined before any return, because destroying a joinable std::thread ends the program.
    speaker.join();
    if (!drawn)
        return false;
    if (!speechError.isEmpty()) {
        *error = speechError;
        return false;
    }

    std::vector<Job> voiceJobs;
    for (const VoiceSpec &voice : voiceSounds()) {
        // The bank is held by reference: runJobs joins its workers before returning, so it
        // outlives the jobs, which share it read-only.
        voiceJobs.push_back({[root, voice, &bank](JobResult *result, QString *why) {
            return writeSound(root, voice.file, voice.render(bank), voice.rate, voice.kbps, result,
                              why);
        }});
    }
    if (!runJobs(voiceJobs, threads, &entries, error))
        return false;

    // Job order puts long movies first; sorting by name makes the manifest independent of that
    // scheduling.
    std::sort(entries.begin(), entries.end(),
              [](const PackEntry &a, const PackEntry &b) { return a.file < b.file; });
    if (!writeManifest(root, entries, error))
        return false;
    report->entries = entries;
    report->threads = threads;
    report->bytes = QFileInfo(dir.filePath(manifestName)).size();
    for (const PackEntry &entry : entries)
        report->bytes += QFileInfo(dir.filePath(entry.file)).size();
    report->seconds = clock.elapsed() / 1000.0;
    return true;
}

bool writePreviews(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = folder + ": cannot make the folder";
        return false;
    }
    for (const QString &file : movieFiles()) {
        const MovieScript script = movieScript(file);
        const int columns = 6, cellWidth = canvasWidth / 2, cellHeight = canvasHeight / 2;
        // Rounds up so a part-filled last row gets its space: 16 frames in 6 columns need 3 rows.
        const int rows = (script.poses.size() + columns - 1) / columns;
        QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_RGB32);
        // The frames are transparent, so they need an opaque background to show against.
        sheet.fill(QColor(0xc8, 0xdc, 0xf0));
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < script.poses.size(); ++i) {
            const QRect cell((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth,
                             cellHeight);
            painter.drawImage(cell, renderFrame(script.poses[i]));
        }
        // Ends painting before the sheet is saved.
        painter.end();
        const QString name = QFileInfo(file).completeBaseName() + ".png";
        if (!sheet.save(QDir(folder).filePath(name), "PNG")) {
            *error = QDir(folder).filePath(name) + ": cannot write the preview";
            return false;
        }
    }
    return true;
}

} // namespace demoassets
