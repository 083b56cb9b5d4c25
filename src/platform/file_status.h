#pragma once

#include <string>

namespace kelvora::platform {

// True when a metadata query on `path`, following links, succeeds. Any failure (not found,
// access denied, a dangling link) counts as absence.
bool path_exists(const std::string& path) noexcept;

// True when `path`, following links, names a regular file.
bool is_regular_file(const std::string& path) noexcept;

}  // namespace kelvora::platform
