#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/host.h"

namespace kelvora::shell {

// Kind labels of the cancellation message, in the form the message needs.
inline constexpr std::string_view kVaultFileLabel = "Seifo failo";
inline constexpr std::string_view kImportFileLabel = "Importo failo";
inline constexpr std::string_view kExportFileLabel = "Eksporto failo";
inline constexpr std::string_view kKeyfileLabel = "Raktinio failo";

// The native open dialog for one existing file, with at most one filter (FileFilter). None:
// cancelled. The chosen path is handed over exactly as the dialog gave it.
Result<std::optional<std::string>> pick_open_file(DialogService& dialogs, std::string title,
                                                  std::string filter_name,
                                                  std::vector<std::string> extensions,
                                                  std::vector<std::string> sibling_suffixes = {});

// The native save dialog with the proposed name filled in.
Result<std::optional<std::string>> pick_save_file(DialogService& dialogs, std::string title,
                                                  std::string proposed_name,
                                                  std::string filter_name,
                                                  std::vector<std::string> extensions);

// The keyfile dialog when `required` (any file may be picked; the size is checked by the key
// derivation); none at once otherwise. A cancelled dialog is the "Raktinio failo" cancellation.
Result<std::optional<std::string>> pick_keyfile(DialogService& dialogs, bool required);

// The chosen path, or "{label} pasirinkimas atšauktas" when there is none.
Result<std::string> selection_cancelled_error(std::optional<std::string> path,
                                              std::string_view label);

}  // namespace kelvora::shell
