#pragma once

#include <gtk/gtk.h>

#include "shell/host.h"

namespace kelvora::shell {

// The CLIPBOARD selection, served by this process while it owns it. The text is offered through
// gtk_clipboard_set_with_data (never set_text or store, which hand it to clipboard managers to
// keep) and marked for password-aware managers with x-kde-passwordManagerHint = secret.
// UI thread only, except clear_if_still_holds, which moves itself to the UI thread.
class GtkClipboardService final : public ClipboardService {
 public:
  GtkClipboardService() = default;
  GtkClipboardService(const GtkClipboardService&) = delete;
  GtkClipboardService& operator=(const GtkClipboardService&) = delete;

  Result<void> write_text(const SecretText& text) override;
  void clear_if_still_holds(SecretText text) override;

  struct Payload;

 private:
  friend struct ClipboardCallbacks;
  Payload* current_ = nullptr;  // what we serve while we own the clipboard; null otherwise
};

}  // namespace kelvora::shell
