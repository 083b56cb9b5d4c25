#include "shell/vault_lock_command.h"

#include "shell/command_reply.h"
#include "shell/lock_step.h"

namespace kelvora::shell {

Result<SecretText> run_lock_vault(CommandContext& context, json::Value& /*payload*/) {
  KELVORA_TRY(lock_vault(context.state, context.host.clipboard()));
  return null_reply();
}

}  // namespace kelvora::shell
