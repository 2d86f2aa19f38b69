#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace demoassets {

// One file of the pack as the manifest describes it.
struct PackEntry
{
    QString file; // relative to the pack's root
    QString kind; // "movie", "picture", "mp3", "wav"
    double seconds = 0; // sounds: the length of the samples encoded
    int frames = 0; // movies
    int delayMsec = 0; // movies: every frame's delay
    double changedShare = 0; // movies: mean share of the canvas a later frame stores
    int colours = 0; // movies: palette size
};

struct PackReport
{
    QVector<PackEntry> entries; // sorted by file
    double seconds = 0; // wall-clock time of the whole generation
    qint64 bytes = 0; // total size of the files written
    int threads = 0;
};

// Writes image/, music/ and the manifest "demo-pack.json" under root. Returns false and sets
// *error on the first failure.
bool writePack(const QString &root, PackReport *report, QString *error);

// Writes, for each movie, a contact sheet of its frames as a PNG into folder: for looking at the
// drawing while working on it.
bool writePreviews(const QString &folder, QString *error);

} // namespace demoassets
