#include "shell/gtk/ui_thread.h"

#include <glib.h>

#include <thread>

#include "core/secure_memory.h"
#include "shell/gtk/guarded.h"

namespace kelvora::shell {
namespace {

std::thread::id& ui_thread_id() {
  static std::thread::id id;
  return id;
}

gboolean run_task_once(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  guarded(*task);
  scrub_stack();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void mark_ui_thread() {
  ui_thread_id() = std::this_thread::get_id();
}
bool on_ui_thread() {
  return ui_thread_id() == std::this_thread::get_id();
}

void post_to_ui(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task_once, new std::function<void()>(std::move(task)),
                  delete_task);
}

void post_to_ui_after(std::chrono::seconds delay, std::function<void()> task) {
  const auto seconds = delay.count() < 0 ? 0u : static_cast<guint>(delay.count());
  g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, seconds, run_task_once,
                             new std::function<void()>(std::move(task)), delete_task);
}

void run_on_ui(std::function<void()> task) {
  if (on_ui_thread()) {
    task();
  } else {
    post_to_ui(std::move(task));
  }
}

}  // namespace kelvora::shell
