#include "shell/gtk/lock_step.h"

#include <optional>
#include <utility>

namespace kelvora::shell {

void run_lock_step(AppState& state, ClipboardService& clipboard) {
  {
    // Closing and wiping must happen even after a fault poisoned the mutex.
    auto session = state.session.lock_ignoring_poison();
    session->reset();
  }
  std::optional<vault::CopiedText> copied;
  if (auto guard = state.clipboard.lock()) {
    copied = std::move(**guard);
    (**guard).reset();
  }
  if (copied) clipboard.clear_if_still_holds(std::move(copied->text));
}

}  // namespace kelvora::shell
