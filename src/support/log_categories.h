#pragma once

#include <QLoggingCategory>

// What the program drops silently by design (a missing picture, an unreadable clip) is logged
// here for developers, below warning level, so nothing shows unless asked for:
//   QT_LOGGING_RULES="tavelin.*.debug=true" tavelin
// A broken installation (no media service, no sound server) is a warning: one line on stderr.
Q_DECLARE_LOGGING_CATEGORY(tavelinMedia) // tavelin.media: the voice and track players
Q_DECLARE_LOGGING_CATEGORY(tavelinMovie) // tavelin.movie: the movies
Q_DECLARE_LOGGING_CATEGORY(tavelinWindow) // tavelin.window: the window's shape
Q_DECLARE_LOGGING_CATEGORY(tavelinAlarm) // tavelin.alarm: the alarm's sound
