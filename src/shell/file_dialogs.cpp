#include "shell/file_dialogs.h"

#include <fmt/format.h>

namespace kelvora::shell {

Result<std::optional<std::string>> pick_open_file(DialogService& dialogs, std::string title,
                                                  std::string filter_name,
                                                  std::vector<std::string> extensions,
                                                  std::vector<std::string> sibling_suffixes) {
  FileDialogRequest request;
  request.kind = FileDialogKind::Open;
  request.title = std::move(title);
  request.filter =
      FileFilter{std::move(filter_name), std::move(extensions), std::move(sibling_suffixes)};
  return dialogs.pick_file(request);
}

Result<std::optional<std::string>> pick_save_file(DialogService& dialogs, std::string title,
                                                  std::string proposed_name,
                                                  std::string filter_name,
                                                  std::vector<std::string> extensions) {
  FileDialogRequest request;
  request.kind = FileDialogKind::Save;
  request.title = std::move(title);
  request.proposed_name = std::move(proposed_name);
  request.filter = FileFilter{std::move(filter_name), std::move(extensions), {}};
  return dialogs.pick_file(request);
}

Result<std::optional<std::string>> pick_keyfile(DialogService& dialogs, bool required) {
  if (!required) return std::optional<std::string>();
  FileDialogRequest request;
  request.kind = FileDialogKind::Keyfile;
  request.title = "Pasirinkite raktinį failą";
  KELVORA_TRY_ASSIGN(auto picked, dialogs.pick_file(request));
  KELVORA_TRY_ASSIGN(std::string path, selection_cancelled_error(std::move(picked), kKeyfileLabel));
  return std::optional<std::string>(std::move(path));
}

Result<std::string> selection_cancelled_error(std::optional<std::string> path,
                                              std::string_view label) {
  if (!path) return AppError::message(fmt::format("{} pasirinkimas atšauktas", label));
  return std::move(*path);
}

}  // namespace kelvora::shell
