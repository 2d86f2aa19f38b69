#pragma once

#include <QCoreApplication>
#include <QThread>

// For state that only the GUI thread may touch: asserts, in debug builds, that the caller runs on
// the application's thread (or that no application exists yet).
inline void assertGuiThread(const char *what)
{
    Q_ASSERT_X(!QCoreApplication::instance()
                       || QThread::currentThread() == QCoreApplication::instance()->thread(),
               what, "used outside the GUI thread");
    Q_UNUSED(what);
}
