#pragma once

#include <string>

namespace kelvora::platform {

// The system's message for an errno value, trailing blanks removed. Used for the Io error text.
std::string system_error_message(int os_code);

}  // namespace kelvora::platform
