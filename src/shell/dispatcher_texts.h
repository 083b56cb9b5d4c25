#pragma once

#include <string>
#include <string_view>

#include "core/app_error.h"

namespace kelvora::shell {

// The command layer's own texts for calls that fail before or outside a command body.

// The command is not granted to the calling window and page (also any unknown name).
std::string command_refused_text(std::string_view command);
// The command is granted but no command of that name exists.
std::string command_not_found_text(std::string_view command);
// The payload has no value under `key`, or is not a JSON object.
std::string missing_argument_text(std::string_view command, std::string_view key);
// The value under `key` does not read; `reason` is the reader's own message.
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason);
// The payload text is not JSON; `reason` is the parser's message.
std::string malformed_payload_text(std::string_view command, std::string_view reason);
// The command ended without answering (a dropped call, a task that could not be queued).
std::string unanswered_call_text(std::string_view command);
// The command failed by an unexpected fault (an exception left its body).
std::string command_fault_text(std::string_view command);
// The command ran out of memory.
std::string command_out_of_memory_text(std::string_view command);

}  // namespace kelvora::shell
