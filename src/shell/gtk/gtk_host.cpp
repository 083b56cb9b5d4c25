#include "shell/gtk/gtk_host.h"

#include "shell/gtk/test_hooks.h"
#include "shell/gtk/ui_thread.h"

namespace kelvora::shell {

void GtkHost::run_on_ui_after(std::chrono::seconds delay, std::function<void()> task) {
  post_to_ui_after(test_hooks::ui_timer_delay(delay), std::move(task));
}

}  // namespace kelvora::shell
