#include "shell/copied_text.h"

#include <optional>
#include <utility>

#include "shell/app_state.h"
#include "shell/host.h"

namespace kelvora::shell {

void release_copied_text(CopiedText&& record) noexcept {
  record.text.wipe();
  record.copy_id = Uuid{};
}

void clear_copied_secret(AppState& state, ClipboardService& clipboard) noexcept {
  std::optional<CopiedText> taken;
  {
    auto guard = state.clipboard.lock();
    if (!guard.has_value()) return;
    std::optional<CopiedText>& slot = **guard;
    if (slot.has_value()) {
      taken.emplace(std::move(*slot));
      slot.reset();
    }
  }
  if (!taken.has_value()) return;
  try {
    // The clipboard service compares byte for byte, clears on a match and wipes its copy.
    clipboard.clear_if_still_holds(std::move(taken->text));
  } catch (...) {
    // A failed read or clear is ignored; the record is forgotten either way.
  }
  release_copied_text(std::move(*taken));
}

}  // namespace kelvora::shell
