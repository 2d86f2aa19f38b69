#pragma once

#include <QImage>
#include <QString>
#include <QVector>

namespace demoassets {

struct PictureSpec
{
    QString file; // "image/play.png"
    QImage image;
};

// The track bar's three icons (30x30) and the alarm panel's clock (150x100), on transparency.
QVector<PictureSpec> pictures();

} // namespace demoassets
