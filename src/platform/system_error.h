#pragma once

#include <string>

namespace kelvora::platform {

// The system's message for an errno value, trailing blanks removed. Used for the Io error text.
std::string system_error_message(int os_code);

// Paths are bytes; shown as UTF-8 with invalid sequences replaced by U+FFFD.
std::string display_path(const std::string& path);

}  // namespace kelvora::platform
