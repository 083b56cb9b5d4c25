#include "shell/clipboard_commands.h"

#include <chrono>

#include "shell/argument_readers.h"
#include "shell/command_reply.h"
#include "vault/entry_editing.h"
#include "vault/session_access.h"

namespace kelvora::shell {

Result<void> copy_to_clipboard(AppState& state, Host& host, SecretText text) {
  auto slot = state.clipboard.lock();
  if (!slot) return AppError::message("Vidinė iškarpinės klaida");
  // The id first: once the text is on the clipboard, nothing may fail before its clear is set.
  KELVORA_TRY_ASSIGN(Uuid copy_id, new_uuid_v4(host.random()));
  KELVORA_TRY(host.clipboard().write_text(text));
  **slot = CopiedText{std::move(text), copy_id};
  slot.reset();
  host.run_on_ui_after(std::chrono::seconds(CLIPBOARD_CLEAR_DELAY_SECS),
                       [&state, &host, copy_id] { clear_clipboard_later(state, host, copy_id); });
  return success();
}

void clear_clipboard_later(AppState& state, Host& host, const Uuid& copy_id) {
  auto slot = state.clipboard.lock();
  if (!slot) return;
  auto& record = **slot;
  if (!record || record->copy_id != copy_id) return;
  host.clipboard().clear_if_still_holds(std::move(record->text));
  record.reset();
}

Result<SecretText> run_copy_secret(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(SecretText value, read_text_arg(context, payload, "value"));
  if (value.size() > MAX_COPY_TEXT_BYTES) {
    return vault::field_too_long_error("Slaptažodis", MAX_COPY_TEXT_BYTES);
  }
  KELVORA_TRY(copy_to_clipboard(context.state, context.host, std::move(value)));
  return null_reply();
}

Result<SecretText> run_copy_entry_password(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(Uuid id, read_uuid_arg(context, payload, "id"));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
  const vault::Entry* entry = vault::find_entry(access->vault_data, id);
  if (entry == nullptr) return vault::entry_not_found_error();
  // The session stays held while the copy takes the clipboard mutex (session before clipboard).
  KELVORA_TRY(copy_to_clipboard(context.state, context.host, entry->password.clone()));
  return null_reply();
}

}  // namespace kelvora::shell
