#include "shell/vault_commands.h"

#include <fmt/format.h>

#include "core/unicode_text.h"
#include "platform/resolved_path.h"
#include "shell/argument_readers.h"
#include "shell/command_reply.h"
#include "shell/file_dialogs.h"
#include "vault/entry_editing.h"
#include "vault/page_records.h"
#include "vault/picked_path_texts.h"
#include "vault/recovery_copies.h"
#include "vault/session_access.h"
#include "vault/vault_change.h"
#include "vault/vault_deletion.h"
#include "vault/vault_files.h"

namespace kelvora::shell {
namespace {

constexpr std::size_t kMaxMasterPasswordBytes = 4096;
constexpr std::size_t kMinMasterPasswordChars = 14;

SecretText view_reply(const vault::VaultView& view) {
  return vault::serialize_vault_view(view);
}

using DeleteBody = Result<vault::VaultView> (*)(vault::VaultSession&, vault::FileOperations&,
                                                RandomSource&, const Uuid&, SecretText,
                                                std::optional<std::string>);

// The shared road of the two deletions: snapshot, keyfile dialog with no mutex held, re-check,
// then the verified body under the re-taken mutex.
Result<SecretText> run_deletion(CommandContext& context, json::Value& payload, DeleteBody body) {
  KELVORA_TRY_ASSIGN(Uuid id, read_uuid_arg(context, payload, "id"));
  KELVORA_TRY_ASSIGN(SecretText password, read_text_arg(context, payload, "masterPassword"));
  KELVORA_TRY(check_master_password_length(password));
  KELVORA_TRY_ASSIGN(vault::SessionSnapshot snapshot,
                     vault::snapshot_session(context.state.session));
  KELVORA_TRY_ASSIGN(auto keyfile, pick_keyfile(context.host.dialogs(), snapshot.requires_keyfile));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access,
                     vault::check_session_unchanged(context.state.session, snapshot.session_id));
  KELVORA_TRY_ASSIGN(vault::VaultView view,
                     body(access.session(), context.host.files(), context.host.random(), id,
                          std::move(password), std::move(keyfile)));
  return view_reply(view);
}

// The session keeps the user's spelling of the vault file for later texts; a failure to open
// names it at once.
Result<vault::VaultSession> as_picked(Result<vault::VaultSession> opened,
                                      const std::string& resolved, const std::string& picked) {
  if (!opened.ok()) return vault::name_as_picked(std::move(opened).error(), resolved, picked);
  opened.value().picked_path = picked;
  return std::move(opened).value();
}

}  // namespace

Result<void> check_master_password_length(const SecretText& password) {
  if (password.size() > kMaxMasterPasswordBytes) {
    return AppError::message(
        fmt::format("Pagrindinis slaptažodis negali viršyti {} baitų", kMaxMasterPasswordBytes));
  }
  return success();
}

Result<SecretText> run_create_vault(CommandContext& context, json::Value& payload) {
  // A lock since the call arrived wins: nothing is written, and a session made is closed.
  const vault::LockWatch locks{context.state.lock_generation, context.locks_at_arrival};
  KELVORA_TRY_ASSIGN(SecretText password, read_text_arg(context, payload, "password"));
  KELVORA_TRY_ASSIGN(bool require_keyfile, read_bool_arg(context, payload, "requireKeyfile"));
  KELVORA_TRY(check_master_password_length(password));
  if (count_characters(password.view()) < kMinMasterPasswordChars) {
    return AppError::message(
        fmt::format("Pagrindinis slaptažodis turi būti bent {} simbolių", kMinMasterPasswordChars));
  }
  KELVORA_TRY_ASSIGN(auto picked, pick_save_file(context.host.dialogs(), "Sukurti Kelvora seifą",
                                                 "kelvora.kvl", "Kelvora", {"kvl"}));
  KELVORA_TRY_ASSIGN(const std::string picked_path,
                     selection_cancelled_error(std::move(picked), kVaultFileLabel));
  // One name per file, taken before the lock: a link and its target share the lock file, and
  // every file beside the vault (V.tmp, V.bak, ...) lies beside the real file.
  const std::string path = platform::resolve_picked_path(picked_path);
  KELVORA_TRY_ASSIGN(auto keyfile, pick_keyfile(context.host.dialogs(), require_keyfile));
  const vault::NewVaultCosts costs{context.new_vault_costs.memory_kib,
                                   context.new_vault_costs.iterations,
                                   context.new_vault_costs.lanes};
  auto created =
      as_picked(vault::create_vault_file(context.host.files(), path, std::move(password),
                                         std::move(keyfile), require_keyfile, context.host.random(),
                                         context.host.clock(), costs, &locks),
                path, picked_path);
  KELVORA_TRY_ASSIGN(vault::VaultView view,
                     vault::install_session(context.state.session, std::move(created), locks.locks,
                                            locks.arrived_at));
  return view_reply(view);
}

Result<SecretText> run_unlock_vault(CommandContext& context, json::Value& payload) {
  // A lock since the call arrived wins: the session made below is then closed, not installed.
  const std::uint64_t locks_at_start = context.locks_at_arrival;
  KELVORA_TRY_ASSIGN(SecretText password, read_text_arg(context, payload, "password"));
  KELVORA_TRY(check_master_password_length(password));
  // The copies beside a vault are listed too: an open that fails names the one to pick.
  KELVORA_TRY_ASSIGN(auto picked,
                     pick_open_file(context.host.dialogs(), "Atidaryti Kelvora seifą", "Kelvora",
                                    {"kvl"}, vault::recovery_copy_suffixes()));
  KELVORA_TRY_ASSIGN(const std::string picked_path,
                     selection_cancelled_error(std::move(picked), kVaultFileLabel));
  // One name per file, taken before the lock: a link and its target share the lock file, and
  // every file beside the vault (V.tmp, V.bak, ...) lies beside the real file.
  const std::string path = platform::resolve_picked_path(picked_path);
  // When V's own header cannot be read, a copy beside it may still hold the vault: its header
  // decides the keyfile question, and the open then names the copy that opens.
  auto header = vault::read_vault_header(path);
  if (!header.ok()) header = vault::read_recovery_copy_header(path, std::move(header).error());
  if (!header.ok()) return vault::name_as_picked(std::move(header).error(), path, picked_path);
  KELVORA_TRY_ASSIGN(auto keyfile, pick_keyfile(context.host.dialogs(), header.value()));
  auto opened = as_picked(vault::open_vault(context.host.files(), path, std::move(password),
                                            std::move(keyfile), context.host.random()),
                          path, picked_path);
  KELVORA_TRY_ASSIGN(vault::VaultView view,
                     vault::install_session(context.state.session, std::move(opened),
                                            context.state.lock_generation, locks_at_start));
  return view_reply(view);
}

Result<SecretText> run_add_category(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(SecretText name, read_text_arg(context, payload, "name"));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
  KELVORA_TRY_ASSIGN(vault::VaultView view,
                     vault::change_vault(access.session(), context.host.files(),
                                         context.host.random(), [&](vault::VaultData& data) {
                                           return vault::apply_new_category(data, name.view(),
                                                                            context.host.random());
                                         }));
  return view_reply(view);
}

Result<SecretText> run_rename_category(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(Uuid id, read_uuid_arg(context, payload, "id"));
  KELVORA_TRY_ASSIGN(SecretText name, read_text_arg(context, payload, "name"));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
  KELVORA_TRY_ASSIGN(vault::VaultView view,
                     vault::change_vault(access.session(), context.host.files(),
                                         context.host.random(), [&](vault::VaultData& data) {
                                           return vault::apply_category_rename(data, id,
                                                                               name.view());
                                         }));
  return view_reply(view);
}

Result<SecretText> run_get_entry_detail(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(Uuid id, read_uuid_arg(context, payload, "id"));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
  const vault::Entry* entry = vault::find_entry(access->vault_data, id);
  if (entry == nullptr) return vault::entry_not_found_error();
  return vault::serialize_entry_detail(vault::to_entry_detail(*entry));
}

Result<SecretText> run_reveal_entry_password(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(Uuid id, read_uuid_arg(context, payload, "id"));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
  const vault::Entry* entry = vault::find_entry(access->vault_data, id);
  if (entry == nullptr) return vault::entry_not_found_error();
  return string_reply(entry->password.clone());
}

Result<SecretText> run_add_or_update_entry(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(vault::EntryInput input,
                     read_converted_arg(context, payload, "input", vault::read_entry_input));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
  KELVORA_TRY_ASSIGN(vault::VaultView view,
                     vault::change_vault(access.session(), context.host.files(),
                                         context.host.random(), [&](vault::VaultData& data) {
                                           return vault::apply_entry_input(data, std::move(input),
                                                                           context.host.clock(),
                                                                           context.host.random());
                                         }));
  return view_reply(view);
}

Result<SecretText> run_delete_entry(CommandContext& context, json::Value& payload) {
  return run_deletion(context, payload, &vault::delete_entry_verified);
}

Result<SecretText> run_delete_category(CommandContext& context, json::Value& payload) {
  return run_deletion(context, payload, &vault::delete_category_verified);
}

}  // namespace kelvora::shell
