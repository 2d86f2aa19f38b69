#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

namespace testassets {

// The thirteen movies, in state order, as paths relative to the asset root.
QStringList moviePaths();
// The colour that fills the figure in every frame of a movie ("image/main.gif").
QColor movieColour(const QString &moviePath);
// Where a movie's figure lies on its 720x600 canvas; outside it the canvas is transparent.
QRect figureRect();

// The eleven category folders under music/, in scan order.
QStringList categories();
// Every sound in tone order: "welcome", "byebee", the categories in scan order, "wendro".
QStringList soundNames();
// The tone of every clip of a category ("laugh") or of a single sound ("welcome", "byebee",
// "wendro"), in Hz.
double toneHz(const QString &soundName);
// Length of a sound in seconds: the same for every clip of a category.
double soundSeconds(const QString &soundName);
// The clip names written into each category folder.
QStringList clipNames(const QString &category);
// The files of a sound, relative to the asset root: a category's clips, or the single file.
QStringList soundFiles(const QString &soundName);

// Writes image/ and music/ under root. Returns false and sets *error on the first failure.
bool writeTree(const QString &root, QString *error = nullptr);

// Writes test-assets.json under root: every movie's file, state, role and figure colour, the
// figure rectangle, and every sound's files, tone and length, for tests that do not link this
// library.
bool writeManifest(const QString &root, QString *error = nullptr);

// Writes one sound as an MP3 of the given tone and length.
bool writeToneMp3(const QString &path, double hz, double seconds, QString *error = nullptr);

} // namespace testassets
