#pragma once

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/app_state.h"
#include "shell/command.h"
#include "shell/host.h"

namespace kelvora::shell {

// The lock step: advances the lock generation (so a create or unlock still running cannot
// install its session afterwards), closes and wipes the open vault (if any) under the session
// mutex, releases the mutex, then forgets the last copied secret and clears the clipboard if it
// still holds exactly that text. The vault is closed even when the session mutex is poisoned, since
// leaving it open behind a locked screen is worse; that case still answers "Vidinė užrakto klaida".
// With the clipboard mutex poisoned the clipboard step is skipped and the lock succeeds.
Result<void> lock_vault(AppState& state, ClipboardService& clipboard);

// The lock_vault command: no JSON arguments (extra keys are ignored); runs the lock step. Replies
// null.
Result<SecretText> run_lock_vault(CommandContext& context, json::Value& payload);

}  // namespace kelvora::shell
