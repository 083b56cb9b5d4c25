#pragma once

#include "core/result.h"
#include "shell/app_state.h"
#include "shell/host.h"

namespace kelvora::shell {

// The lock step: advances the lock generation (so a create or unlock still running cannot
// install its session afterwards), closes and wipes the open vault (if any) under the session
// mutex, releases the mutex, then forgets the last copied secret and clears the clipboard if it
// still holds exactly that text. The vault is closed even when the session mutex is poisoned, since
// leaving it open behind a locked screen is worse; that case still answers "Vidinė užrakto klaida".
// With the clipboard mutex poisoned the clipboard step is skipped and the lock succeeds.
Result<void> lock_vault(AppState& state, ClipboardService& clipboard);

}  // namespace kelvora::shell
