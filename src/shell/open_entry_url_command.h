#pragma once

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

// open_entry_url: reads the entry's address under the session mutex, asks the yes/no question in
// the page's language with no mutex held, and on yes hands the address to the default browser.
Result<SecretText> run_open_entry_url(CommandContext& context, json::Value& payload);

}  // namespace kelvora::shell
