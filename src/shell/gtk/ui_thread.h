#pragma once

#include <chrono>
#include <functional>

namespace kelvora::shell {

// Marks the calling thread as the UI thread (the one that runs gtk_main).
void mark_ui_thread();
bool on_ui_thread();

// Runs `task` on the UI thread from the GLib main loop (g_idle_add_full, so it is queued even
// before the loop runs, never run inline on the caller). Thread-safe.
void post_to_ui(std::function<void()> task);
// Runs `task` on the UI thread once `delay` has passed. Thread-safe.
void post_to_ui_after(std::chrono::seconds delay, std::function<void()> task);
// Runs `task` now when called on the UI thread, else posts it.
void run_on_ui(std::function<void()> task);

}  // namespace kelvora::shell
