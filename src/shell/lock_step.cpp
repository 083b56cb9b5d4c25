#include "shell/lock_step.h"

#include "shell/copied_text.h"
#include "vault/session_access.h"

namespace kelvora::shell {

Result<void> lock_vault(AppState& state, ClipboardService& clipboard) {
  const Result<void> closed = vault::close_open_session(state.session);
  clear_copied_secret(state, clipboard);
  return closed;
}

}  // namespace kelvora::shell
