#include "vault/lock_vault.h"

#include <optional>
#include <utility>

#include "vault/copied_text.h"
#include "vault/session_access.h"

namespace kelvora::vault {

Result<void> lock_vault(AppState& state, shell::ClipboardService& clipboard) {
  // Taken whatever the poisoned mark says: an open vault behind a locked screen is the one
  // thing this step exists to prevent. Only closing and wiping run on a poisoned slot.
  bool poisoned = false;
  {
    auto guard = state.session.lock_ignoring_poison();
    poisoned = state.session.poisoned();
    std::optional<VaultSession>& slot = *guard;
    if (slot.has_value()) {
      close_vault_session(*slot);
      slot.reset();
    }
  }
  clear_copied_secret(state, clipboard);
  if (poisoned) return AppError::message("Vidinė užrakto klaida");
  return success();
}

}  // namespace kelvora::vault
