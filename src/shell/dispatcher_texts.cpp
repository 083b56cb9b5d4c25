#include "shell/dispatcher_texts.h"

#include <fmt/format.h>

namespace kelvora::shell {

std::string command_refused_text(std::string_view command) {
  return fmt::format("command `{}` is not allowed for this window and page", command);
}

std::string command_not_found_text(std::string_view command) {
  return fmt::format("command `{}` was not found", command);
}

std::string missing_argument_text(std::string_view command, std::string_view key) {
  return fmt::format("command `{}` is missing its argument `{}`", command, key);
}

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason) {
  return fmt::format("invalid argument `{}` for command `{}`: {}", key, command, reason);
}

std::string malformed_payload_text(std::string_view command, std::string_view reason) {
  return fmt::format("command `{}` received arguments that are not valid JSON: {}", command,
                     reason);
}

std::string unanswered_call_text(std::string_view command) {
  return fmt::format("Komanda „{}“ baigėsi be atsakymo", command);
}

std::string command_fault_text(std::string_view command) {
  return fmt::format("Komanda „{}“ netikėtai nepavyko", command);
}

std::string command_out_of_memory_text(std::string_view command) {
  return fmt::format("Komandai „{}“ pritrūko atminties", command);
}

}  // namespace kelvora::shell
