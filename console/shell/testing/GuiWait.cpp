/*
 * Runs the GTK main loop by hand in bounded passes: flush requests to X, dispatch pending events,
 * then process redraws. Settle repeats passes until a quiet spell, and Until repeats them until a
 * condition holds. Both stop at a deadline scaled by Stretched.
 */
#include "GuiWait.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace gui_wait {

namespace {

using Clock = std::chrono::steady_clock;

// Dispatches what is pending, at most `limit` events so that a busy source cannot
// keep the loop here forever; true when something was dispatched.
bool DispatchPending(int limit = 1000)
{
    bool any = false;
    // Each iteration handles one source without blocking. The limit caps a single pass even while
    // events keep arriving.
    for (int i = 0; i < limit && gtk_events_pending(); ++i) {
        gtk_main_iteration_do(FALSE);
        any = true;
    }
    return any;
}

} // namespace

int Stretched(int ms)
{
    // Read once per process. A value outside 1 to 100, an unparsable one (atoi gives 0) or an
    // unset variable gives 1. With "3", 5000 ms becomes 15000 ms.
    static const int factor = [] {
        const char* text = std::getenv("RVD_TEST_SLOWDOWN");
        const int value = text != nullptr ? std::atoi(text) : 1;
        return value >= 1 && value <= 100 ? value : 1;
    }();
    return ms * factor;
}

void Pump()
{
    gdk_flush();
    DispatchPending();
    gdk_window_process_all_updates();
    gdk_flush();
}

void Settle(int quietMs, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(Stretched(timeoutMs));
    auto quietSince = Clock::now();
    while (Clock::now() < deadline) {
        gdk_flush();
        const bool any = DispatchPending();
        gdk_window_process_all_updates();
        // Any dispatch restarts the quiet spell. With quietMs 60, an event every 50 ms keeps
        // Settle busy until the deadline, where it simply returns.
        if (any)
            quietSince = Clock::now();
        else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Until(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(Stretched(timeoutMs));
    for (;;) {
        Pump();
        // The condition is checked after each pump, so it gets one check even with a zero timeout.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace gui_wait
