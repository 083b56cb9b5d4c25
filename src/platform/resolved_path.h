#pragma once

#include <string>

namespace kelvora::platform {

// The one name of the file `path` picks: every link and "."/".." resolved (realpath). For a file
// that does not exist yet, its folder is resolved and its own name kept. When neither resolves,
// `path` comes back unchanged and the open that follows reports the failure.
std::string resolve_picked_path(const std::string& path);

}  // namespace kelvora::platform
