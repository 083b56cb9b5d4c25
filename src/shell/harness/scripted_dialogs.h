#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/host.h"

namespace kelvora::shell::harness {

// One queued answer for the next native dialog.
struct DialogAnswer {
  enum class Kind { Path, Cancel, Yes, No };
  Kind kind = Kind::Cancel;
  std::string path;   // Kind::Path only
  bool hold = false;  // keep the dialog open until release()
};

// Native dialogs answered from a script: each dialog takes the next queued answer (none left:
// cancelled, or no), and every dialog shown is recorded for `asked`.
class ScriptedDialogs final : public DialogService {
 public:
  void queue(std::vector<DialogAnswer> answers);
  // Answers every dialog held at this moment.
  void release_held();
  // End of input: answers every held dialog, and no later dialog is held.
  void close();
  // The dialogs shown since the last call, as a JSON array text; forgets them.
  SecretText take_asked();

  Result<std::optional<std::string>> pick_file(const FileDialogRequest& request) override;
  Result<bool> ask_yes_no(const std::string& title, const SecretText& text) override;

 private:
  // Records the dialog, takes its answer and waits while it is held.
  DialogAnswer show(SecretText asked_json);

  std::mutex mutex_;
  std::condition_variable released_;
  std::uint64_t release_count_ = 0;
  bool closed_ = false;
  std::deque<DialogAnswer> queue_;
  // Secret buffers: a question's text holds an entry's address.
  std::vector<SecretText> asked_;
};

}  // namespace kelvora::shell::harness
