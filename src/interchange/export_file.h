#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::interchange {

// The canonical form of `path` (links followed), or for a file that does not exist yet the
// canonical form of its folder joined with its name. `label` names the path in messages.
Result<std::string> resolve_comparable_path(const std::string& path, std::string_view label);

// Writes the export bytes to `destination`, refusing a folder, anything that is not a regular
// file, and the vault's own files (by resolved path, ASCII letters compared without case, and by
// device and inode once opened). A missing destination is created new only after the checks
// (a link to a file that does not exist is refused, never followed), mode 0600; a refusal
// after that removes exactly the file it created, and a failed write or flush the partly
// written file.
Result<void> write_export_file(const std::string& vault_path, const std::string& destination,
                               const SecretText& bytes);

}  // namespace kelvora::interchange
