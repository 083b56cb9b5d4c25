#include "shell/lock_step.h"

#include "shell/command_reply.h"
#include "shell/copied_text.h"
#include "vault/session_access.h"

namespace kelvora::shell {

Result<void> lock_vault(AppState& state, ClipboardService& clipboard) {
  // Advanced first: a create or unlock still on its way then refuses to install its session.
  state.lock_generation.advance();
  const Result<void> closed = vault::close_open_session(state.session);
  clear_copied_secret(state, clipboard);
  return closed;
}

Result<SecretText> run_lock_vault(CommandContext& context, json::Value& /*payload*/) {
  KELVORA_TRY(lock_vault(context.state, context.host.clipboard()));
  return null_reply();
}

}  // namespace kelvora::shell
