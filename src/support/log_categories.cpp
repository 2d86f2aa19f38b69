/*
 * Defines the logging categories the header declares.
 */
#include "support/log_categories.h"

// QtWarningMsg leaves debug and info messages off by default.
Q_LOGGING_CATEGORY(tavelinMedia, "tavelin.media", QtWarningMsg)
Q_LOGGING_CATEGORY(tavelinMovie, "tavelin.movie", QtWarningMsg)
Q_LOGGING_CATEGORY(tavelinWindow, "tavelin.window", QtWarningMsg)
Q_LOGGING_CATEGORY(tavelinAlarm, "tavelin.alarm", QtWarningMsg)
