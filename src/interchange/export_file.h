#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::interchange {

// The canonical form of `path` (links followed), or for a file that does not exist yet the
// canonical form of its folder joined with its name. `label` names the path in messages.
Result<std::string> resolve_comparable_path(const std::string& path, std::string_view label);

// Writes the export bytes to `destination`, refusing a folder, a link, anything that is not a
// regular file, and the vault's own files (by resolved path, ASCII letters compared without case,
// and by device and inode). The bytes go into a new file (mode 0600) beside the destination that
// replaces it by rename once written and flushed; on any failure the new file is removed and the
// destination is left as it was.
Result<void> write_export_file(const std::string& vault_path, const std::string& destination,
                               const SecretText& bytes);

}  // namespace kelvora::interchange
