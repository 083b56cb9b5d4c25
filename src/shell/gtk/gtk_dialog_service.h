#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/host.h"

namespace kelvora::shell {

// File choosers and the yes/no question, built on the UI thread and shown non-blocking (no nested
// main loop, so no command is dispatched from inside a dialog). The calling task waits for the
// answer; every dialog answers exactly once, also when it is destroyed without a response.
class GtkDialogService final : public DialogService {
 public:
  // The window that owns the dialogs (null: unowned). UI thread only.
  void set_parent(GtkWindow* parent) { parent_ = parent; }

  Result<std::optional<std::string>> pick_file(const FileDialogRequest& request) override;
  Result<bool> ask_yes_no(const std::string& title, const SecretText& text) override;

 private:
  GtkWindow* parent_ = nullptr;
};

// The file-chooser pattern that matches `extension` followed by `suffix` in any letter case
// ("kvl" -> "*.[kK][vV][lL]", "kvl" and ".bak" -> "*.[kK][vV][lL].[bB][aA][kK]").
std::string case_insensitive_pattern(std::string_view extension, std::string_view suffix = {});

// The patterns of a filter, in order: each extension, then it with each sibling suffix.
std::vector<std::string> file_filter_patterns(const FileFilter& filter);

// A new filter (a floating reference) with the filter's name and patterns.
GtkFileFilter* new_file_filter(const FileFilter& filter);

}  // namespace kelvora::shell
