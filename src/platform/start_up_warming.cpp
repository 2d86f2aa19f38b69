// Runs the backends' warming on one thread, from main's start to the first media player.
#include "platform/start_up_warming.h"

#include <thread>

namespace {

std::thread warmingThread; // joinable from main's start until finished

} // namespace

StartUpWarming::StartUpWarming()
{
    if (warmingThread.joinable())
        return;
    warmingThread = std::thread([] {
        warmUpMediaBackend(); // the first player comes before the first text field
        warmUpFonts();
    });
}

StartUpWarming::~StartUpWarming()
{
    finish();
}

void StartUpWarming::finish()
{
    if (warmingThread.joinable())
        warmingThread.join();
}
