#pragma once

#include <optional>
#include <vector>

#include "core/json/value.h"
#include "core/json/writer.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/timestamp.h"
#include "core/uuid.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// The records that cross the command bridge instead of stored entries. Their texts are secret
// buffers, so releasing any of them wipes what it copied from the vault.

// What the entry editor sends to add_or_update_entry; texts untrimmed and unbounded.
struct EntryInput {
  std::optional<Uuid> id;  // none: a new entry
  SecretText title;
  SecretText username;
  SecretText password;
  SecretText url;
  SecretText notes;
  Uuid category_id;
  SecretText totp_secret;
};

// One row of the main view: no password, notes, TOTP secret, password age or extensions.
struct EntrySummary {
  Uuid id;
  SecretText title;
  SecretText username;
  SecretText url;
  Uuid category_id;
  Timestamp updated_at;
  bool has_password = false;
  bool has_totp = false;
};

// One entry opened in the editor, with its secrets; no password age and no extensions.
struct EntryDetail {
  Uuid id;
  SecretText title;
  SecretText username;
  SecretText password;
  SecretText url;
  SecretText notes;
  Uuid category_id;
  SecretText totp_secret;
  Timestamp updated_at;
};

// The open vault as the page sees it: categories and summaries in vault order.
struct VaultView {
  std::vector<Category> categories;
  std::vector<EntrySummary> entries;
  bool requires_keyfile = false;
};

// Reads the editor's record from an argument value: an object (unknown keys ignored; `id`
// missing or null is none) or an array of exactly eight values; anything else "invalid type:
// {found}, expected struct EntryInput". Strings are moved out of the value. Errors are Json
// errors without a position.
Result<EntryInput> read_entry_input(json::Value& value);
Result<EntryInput> read_entry_input_object(json::Object& object);
Result<EntryInput> read_entry_input_array(json::Array& array);

// hasPassword: the password is not empty; hasTotp: the TOTP secret is not empty once
// White_Space is trimmed from both ends.
EntrySummary to_entry_summary(const Entry& entry);
EntryDetail to_entry_detail(const Entry& entry);
VaultView build_vault_view(const VaultData& data, bool requires_keyfile);

// Compact JSON writers with the keys in field order.
void write_entry_summary_json(json::Writer& writer, const EntrySummary& summary);
void write_entry_detail_json(json::Writer& writer, const EntryDetail& detail);
void write_vault_view_json(json::Writer& writer, const VaultView& view);

// The reply texts. serialize_entry_detail takes the detail over and releases it, wiped.
SecretText serialize_vault_view(const VaultView& view);
SecretText serialize_entry_detail(EntryDetail&& detail);

}  // namespace kelvora::vault
