#include "shell/interchange_commands.h"

#include <filesystem>

#include "core/unicode_text.h"
#include "interchange/export_file.h"
#include "interchange/export_formats.h"
#include "interchange/import_file_reader.h"
#include "interchange/import_formats.h"
#include "interchange/import_merge.h"
#include "shell/argument_readers.h"
#include "shell/command_reply.h"
#include "shell/file_dialogs.h"
#include "shell/vault_commands.h"
#include "vault/page_records.h"
#include "vault/session_access.h"
#include "vault/vault_change.h"

namespace kelvora::shell {
namespace {

AppError not_json_or_csv() {
  return AppError::message("Importo failas turi būti JSON arba CSV");
}

Result<vault::VaultView> import_file(vault::VaultSession& session, const std::string& path,
                                     bool csv, CommandContext& context) {
  KELVORA_TRY(vault::check_vault_lock(session.vault_lock));
  std::vector<interchange::ImportedEntry> items;
  {
    // The text is wiped when it goes out of scope, whether parsing succeeded or not.
    KELVORA_TRY_ASSIGN(SecretText text, interchange::read_import_file(path, csv ? "CSV" : "JSON"));
    KELVORA_TRY_ASSIGN(items, csv ? interchange::parse_csv_import(text.view())
                                  : interchange::parse_json_import(text.view()));
  }
  KELVORA_TRY(vault::check_vault_lock(session.vault_lock));
  return vault::change_vault(
      session, context.host.files(), context.host.random(), [&](vault::VaultData& data) {
        return interchange::merge_import(data, std::move(items), context.host.clock(),
                                         context.host.random());
      });
}

struct ExportKind {
  std::string_view title;
  std::string_view proposed_name;
  std::string_view filter_name;
  std::string_view extension;
  SecretText (*encode)(const vault::VaultData&);
};

Result<SecretText> run_export(CommandContext& context, json::Value& payload,
                              const ExportKind& kind) {
  KELVORA_TRY_ASSIGN(SecretText password, read_text_arg(context, payload, "password"));
  KELVORA_TRY(check_master_password_length(password));
  KELVORA_TRY_ASSIGN(vault::SessionSnapshot snapshot,
                     vault::snapshot_session(context.state.session));
  KELVORA_TRY_ASSIGN(auto keyfile, pick_keyfile(context.host.dialogs(), snapshot.requires_keyfile));
  {
    KELVORA_TRY_ASSIGN(vault::SessionAccess access,
                       vault::check_session_unchanged(context.state.session, snapshot.session_id));
    KELVORA_TRY(
        vault::verify_master_password(access.session(), std::move(password), std::move(keyfile)));
  }
  KELVORA_TRY_ASSIGN(auto picked,
                     pick_save_file(context.host.dialogs(), std::string(kind.title),
                                    std::string(kind.proposed_name), std::string(kind.filter_name),
                                    {std::string(kind.extension)}));
  KELVORA_TRY_ASSIGN(std::string destination,
                     selection_cancelled_error(std::move(picked), kExportFileLabel));
  KELVORA_TRY_ASSIGN(vault::SessionAccess access,
                     vault::check_session_unchanged(context.state.session, snapshot.session_id));
  const SecretText bytes = kind.encode(access->vault_data);  // wiped on every path
  KELVORA_TRY(interchange::write_export_file(access->vault_path, destination, bytes));
  return null_reply();
}

}  // namespace

Result<SecretText> run_import_file_requested(CommandContext& context, json::Value&) {
  KELVORA_TRY_ASSIGN(vault::SessionSnapshot snapshot,
                     vault::snapshot_session(context.state.session));
  KELVORA_TRY_ASSIGN(auto picked, pick_open_file(context.host.dialogs(), "Importuoti JSON arba CSV",
                                                 "JSON / CSV", {"json", "csv"}));
  KELVORA_TRY_ASSIGN(std::string path,
                     selection_cancelled_error(std::move(picked), kImportFileLabel));
  // The part of the name after its last dot; "name" and ".csv" have none, "name." an empty one.
  const std::string raw_extension = std::filesystem::path(path).extension().string();
  if (raw_extension.empty() || !is_valid_utf8(raw_extension)) return not_json_or_csv();
  std::string extension = raw_extension.substr(1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  KELVORA_TRY_ASSIGN(vault::SessionAccess access,
                     vault::check_session_unchanged(context.state.session, snapshot.session_id));
  if (extension != "csv" && extension != "json") return not_json_or_csv();
  KELVORA_TRY_ASSIGN(vault::VaultView view,
                     import_file(access.session(), path, extension == "csv", context));
  return vault::serialize_vault_view(view);
}

Result<SecretText> run_export_json_requested(CommandContext& context, json::Value& payload) {
  static constexpr ExportKind kJson{"Eksportuoti nešifruotą JSON", "kelvora-export.json", "JSON",
                                    "json", &interchange::encode_json_export};
  return run_export(context, payload, kJson);
}

Result<SecretText> run_export_csv_requested(CommandContext& context, json::Value& payload) {
  static constexpr ExportKind kCsv{"Eksportuoti nešifruotą CSV", "kelvora-export.csv", "CSV", "csv",
                                   &interchange::encode_csv_export};
  return run_export(context, payload, kCsv);
}

}  // namespace kelvora::shell
