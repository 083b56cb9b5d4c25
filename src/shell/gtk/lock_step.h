#pragma once

#include "shell/app_state.h"
#include "shell/host.h"

namespace kelvora::shell {

// The lock step outside a command (the web process ended): closes and wipes the open vault and
// clears the copied secret, as lock_vault does. UI thread.
void run_lock_step(AppState& state, ClipboardService& clipboard);

}  // namespace kelvora::shell
