// Runs the backends' warming on one thread, from main's start to the first media player.
#include "platform/start_up_warming.h"

#include "platform/sound_server.h"

#include <optional>
#include <thread>

namespace {

std::thread warmingThread; // joinable from main's start until finished
std::optional<std::string> soundServerAnswer; // written by the thread, read after the join

} // namespace

StartUpWarming::StartUpWarming()
{
    if (warmingThread.joinable())
        return;
    warmingThread = std::thread([] {
        warmUpMediaBackend(); // the first player comes before the first text field
        warmUpFonts();
        soundServerAnswer = ::soundServerProblem();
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

std::string StartUpWarming::soundServerProblem()
{
    finish();
    if (!soundServerAnswer)
        soundServerAnswer = ::soundServerProblem();
    return *soundServerAnswer;
}
