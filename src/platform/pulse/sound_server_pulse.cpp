/*
 * Connects a context to the sound server and turns a private main loop by hand, on the calling
 * thread, until the context is ready, fails or about two seconds pass. Ready gives an empty
 * string. A failed connection leaves a PulseAudio error code in one variable, which the last
 * statement puts into words.
 */
#include "platform/sound_server.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <memory>

// A connection to the server, as the players make one (autospawn as configured), closed again at
// once; it plays nothing and makes no stream.
namespace {

struct FreeLoop
{
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};
struct UnrefContext
{
    void operator()(pa_context *context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

} // namespace

std::string soundServerProblem()
{
    const std::unique_ptr<pa_mainloop, FreeLoop> loop(pa_mainloop_new());
    if (!loop)
        return "no sound server answers (PulseAudio or PipeWire: out of memory)";
    // Declared after the loop and so destroyed before it, on every return: the context works
    // through the loop's API until it is released.
    const std::unique_ptr<pa_context, UnrefContext> context(
            pa_context_new(pa_mainloop_get_api(loop.get()), "tavelin"));
    if (!context)
        return "no sound server answers (PulseAudio or PipeWire: out of memory)";
    int error = PA_OK;
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        error = pa_context_errno(context.get());
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context.get());
            if (state == PA_CONTEXT_READY)
                return std::string();
            // Failed or terminated; the steps on the way to ready still count as good.
            if (!PA_CONTEXT_IS_GOOD(state)) {
                error = pa_context_errno(context.get());
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error = PA_ERR_TIMEOUT;
                break;
            }
            // Each turn waits at most 100000 microseconds (0.1 s), so a silent server cannot keep
            // the deadline from being checked.
            if (pa_mainloop_prepare(loop.get(), 100000) < 0 || pa_mainloop_poll(loop.get()) < 0
                || pa_mainloop_dispatch(loop.get()) < 0) {
                error = PA_ERR_INTERNAL;
                break;
            }
        }
    }
    return std::string("no sound server answers (PulseAudio or PipeWire: ") + pa_strerror(error)
            + ")";
}
