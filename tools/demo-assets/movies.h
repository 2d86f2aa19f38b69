#pragma once

#include "character/movie_table.h" // movieFiles(): the movies to draw, in state order

#include "figure.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace demoassets {

struct MovieScript
{
    QString file; // relative to the asset root: "image/main.gif"
    int delayMsec = 100; // every frame of a movie shows for the same time
    QVector<Pose> poses; // one per frame, in order; the movie loops from the last to the first
};

// The poses and timing of one movie.
MovieScript movieScript(const QString &file);

} // namespace demoassets
