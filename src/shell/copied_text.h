#pragma once

#include "core/secret_buffer.h"
#include "core/uuid.h"

namespace kelvora {
struct AppState;
}

namespace kelvora::shell {

class ClipboardService;

// The last text the program put on the clipboard; the text is wiped when the record is released.
struct CopiedText {
  SecretText text;
  Uuid copy_id;
};

// Wipes the record's text (content and spare capacity) and frees it.
void release_copied_text(CopiedText&& record) noexcept;

// The clipboard step of locking: takes the remembered copy out of the state (skipped when the
// clipboard mutex is poisoned), releases the mutex at once, then has the clipboard cleared if it
// still holds exactly that text, and wipes the record. Cannot fail.
void clear_copied_secret(AppState& state, ClipboardService& clipboard) noexcept;

}  // namespace kelvora::shell
