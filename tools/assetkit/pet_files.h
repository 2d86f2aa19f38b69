#pragma once

#include <QStringList>

namespace assetkit {

// The thirteen movies the pet plays, in the order of its animation states (greeting, idle, the
// reactions, the track poses), as paths relative to an asset tree.
QStringList movieFiles();

} // namespace assetkit
