#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/file_operations.h"

namespace kelvora::shell {

// What a window provides to the command layer. The GTK shell and kelvora-harness each implement
// these; commands receive them through the Host, never through globals.

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the leading dot, in display order
  // Also listed: a name with one of the extensions followed by one of these (the copies a save
  // leaves beside a vault, which an unlock error may name: "kelvora.kvl.bak").
  std::vector<std::string> sibling_suffixes;
};

enum class FileDialogKind { Open, Save, Keyfile };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::optional<std::string> proposed_name;  // save dialogs only
  std::optional<FileFilter> filter;
};

// Native dialogs. Called from task-pool threads only, never with a state mutex held; each call
// blocks its thread until the user answers while the UI thread keeps running.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // The chosen path, none when cancelled, or an error when the choice cannot be handed over as a
  // file-system path.
  virtual Result<std::optional<std::string>> pick_file(const FileDialogRequest& request) = 0;
  // A yes/no question; true only for Yes. The text may hold an entry's address.
  virtual Result<bool> ask_yes_no(const std::string& title, const SecretText& text) = 0;
};

// The system clipboard.
class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  // Puts the text on the clipboard; the error carries the writer's own text.
  virtual Result<void> write_text(const SecretText& text) = 0;
  // Clears the clipboard if it still holds exactly `text` (byte for byte); failures are ignored.
  // May finish asynchronously; takes the text over and wipes it when done.
  virtual void clear_if_still_holds(SecretText text) = 0;
};

// Hands an address to the default browser.
class BrowserService {
 public:
  virtual ~BrowserService() = default;
  // The address is an entry's, held as a secret.
  virtual Result<void> open_uri(const SecretText& uri) = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual DialogService& dialogs() = 0;
  virtual ClipboardService& clipboard() = 0;
  virtual BrowserService& browser() = 0;
  virtual const Clock& clock() = 0;
  virtual RandomSource& random() = 0;
  // The file steps every vault and export command goes through (tests fail chosen ones).
  virtual vault::FileOperations& files() = 0;
  // Runs `task` on the UI thread once `delay` has passed (the clipboard clear). Thread-safe.
  virtual void run_on_ui_after(std::chrono::seconds delay, std::function<void()> task) = 0;
};

}  // namespace kelvora::shell
