#pragma once

#include "core/app_error.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

// Reply helpers for command bodies.

// The reply of a command without a result: JSON null.
SecretText null_reply();
// A bare JSON string reply (reveal_entry_password); the text is wiped once written.
SecretText string_reply(SecretText text);

}  // namespace kelvora::shell
