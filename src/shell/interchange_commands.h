#pragma once

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

// import_file_requested: the open dialog with no mutex held, then read, parse, merge and save
// under the re-taken session mutex; all or nothing.
Result<SecretText> run_import_file_requested(CommandContext& context, json::Value& payload);

// The two exports: the master password (and keyfile) re-checked, the save dialog with no mutex
// held, then the whole vault written in plain text to the chosen file.
Result<SecretText> run_export_json_requested(CommandContext& context, json::Value& payload);
Result<SecretText> run_export_csv_requested(CommandContext& context, json::Value& payload);

}  // namespace kelvora::shell
