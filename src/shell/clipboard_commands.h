#pragma once

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/uuid.h"
#include "shell/command.h"

namespace kelvora::shell {

inline constexpr int CLIPBOARD_CLEAR_DELAY_SECS = 20;
inline constexpr std::size_t MAX_COPY_TEXT_BYTES = 256;

// copy_secret: a text the page holds (a generated secret), at most 256 bytes.
Result<SecretText> run_copy_secret(CommandContext& context, json::Value& payload);
// copy_entry_password: a stored password, which never passes through the page.
Result<SecretText> run_copy_entry_password(CommandContext& context, json::Value& payload);

// Puts `text` on the clipboard, remembers it as the last copy (the previous record is wiped) and
// arranges its clearing after the delay. The text is kept in the record or wiped.
Result<void> copy_to_clipboard(AppState& state, Host& host, SecretText text);

// The delayed clear of the copy `copy_id`: only when the slot still holds that copy, and the
// clipboard is emptied only when it still holds exactly its text.
void clear_clipboard_later(AppState& state, Host& host, const Uuid& copy_id);

}  // namespace kelvora::shell
