#pragma once

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

// Commands that open a vault (task pool; they show the vault and keyfile dialogs).
Result<SecretText> run_create_vault(CommandContext& context, json::Value& payload);
Result<SecretText> run_unlock_vault(CommandContext& context, json::Value& payload);

// Commands on the open vault (UI thread; no dialog).
Result<SecretText> run_add_category(CommandContext& context, json::Value& payload);
Result<SecretText> run_rename_category(CommandContext& context, json::Value& payload);
Result<SecretText> run_get_entry_detail(CommandContext& context, json::Value& payload);
Result<SecretText> run_reveal_entry_password(CommandContext& context, json::Value& payload);
Result<SecretText> run_add_or_update_entry(CommandContext& context, json::Value& payload);

// Deletions (task pool; the keyfile dialog when the vault needs one, then the master password
// re-check under the session mutex).
Result<SecretText> run_delete_entry(CommandContext& context, json::Value& payload);
Result<SecretText> run_delete_category(CommandContext& context, json::Value& payload);

// "Pagrindinis slaptažodis negali viršyti 4096 baitų" for a password over 4096 bytes.
Result<void> check_master_password_length(const SecretText& password);

}  // namespace kelvora::shell
