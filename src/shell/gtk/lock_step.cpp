#include "shell/gtk/lock_step.h"

#include "shell/lock_step.h"

namespace kelvora::shell {

void run_lock_step(AppState& state, ClipboardService& clipboard) {
  // lock_vault always closes and wipes the session (also behind a poisoned mutex) and clears the
  // copied secret; there is no page here to tell of a failure.
  (void)lock_vault(state, clipboard);
}

}  // namespace kelvora::shell
