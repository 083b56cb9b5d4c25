#include "platform/system_error.h"

#include <cstring>

namespace kelvora::platform {

std::string system_error_message(int os_code) {
  char buffer[256];
  // With _GNU_SOURCE strerror_r returns a pointer that need not be our buffer.
  const char* text = strerror_r(os_code, buffer, sizeof buffer);
  std::string message = text != nullptr ? text : "Unknown error";
  while (!message.empty() && std::strchr(" \t\n\f\r", message.back()) != nullptr) {
    message.pop_back();
  }
  return message;
}

}  // namespace kelvora::platform
