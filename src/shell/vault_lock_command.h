#pragma once

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

// lock_vault: no JSON arguments (extra keys are ignored); closes and wipes the open vault, then
// clears the clipboard if it still holds the last copied secret. Replies null.
Result<SecretText> run_lock_vault(CommandContext& context, json::Value& payload);

}  // namespace kelvora::shell
