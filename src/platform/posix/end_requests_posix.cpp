#include "platform/end_requests.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The signals end her through a pipe to the event loop: a signal handler may only write a byte,
// and the loop's notifier reads it on the GUI thread, where quitting is safe.
namespace {

int wakeUpPipe[2] = {-1, -1};

void onEndSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request; nothing is lost by a write that fails.
    [[maybe_unused]] const ssize_t written = write(wakeUpPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void quitOnEndRequests()
{
    if (pipe2(wakeUpPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // she still ends on a signal, only less cleanly
    auto *notifier = new QSocketNotifier(wakeUpPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (read(wakeUpPipe[0], bytes, sizeof bytes) > 0) { }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int endSignal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(endSignal, &action, nullptr);
}
