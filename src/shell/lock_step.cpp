#include "shell/lock_step.h"

#include "core/secret_arena.h"
#include "shell/copied_text.h"
#include "vault/session_access.h"

namespace kelvora::shell {

Result<void> lock_vault(AppState& state, ClipboardService& clipboard) {
  // Advanced first: a create or unlock still on its way then refuses to install its session.
  state.lock_generation.advance();
  const Result<void> closed = vault::close_open_session(state.session);
  clear_copied_secret(state, clipboard);
  // The large blocks the arena kept for the next save are zero; a locked window has no use for
  // them, so they go back to the system rather than stay resident until the next unlock.
  secret_arena_release_kept();
  return closed;
}

}  // namespace kelvora::shell
