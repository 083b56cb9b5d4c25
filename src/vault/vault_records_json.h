#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/json/function_ref.h"
#include "core/json/reader.h"
#include "core/json/writer.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// The JSON form of the stored records: the vault payload (compact) and the plain JSON export
// (indented). Each record is read as an object (keys in any order, unknown keys skipped) or as
// an array (fields by position); every failure is a Json error with line and column.

// Reads a decrypted payload in one pass straight into the records; only extension `data` is
// held as a tree. Nothing but whitespace may surround the value.
Result<VaultData> read_vault_data_json(std::span<const std::uint8_t> bytes);
Result<VaultData> read_vault_data_json(std::string_view text);
// What a payload check leaves for the rules that follow the reading: the schema version, the
// vault's own envelope, and the failure of the first entry envelope that `check` refused.
struct VaultDataCheck {
  std::uint32_t schema_version = 1;
  ExtensionEnvelope extensions;
  std::optional<AppError> first_entry_extension_failure;
};
using EnvelopeCheck = json::FunctionRef<Result<void>(const ExtensionEnvelope&)>;

// Reads a payload with every rule, message and position of read_vault_data_json, but keeps no
// record: each category and entry is read into one reused record (its texts into wiped buffers)
// and each entry's envelope is handed to `check_entry_extensions` as soon as it is read. For
// reading back a file that was just written.
Result<VaultDataCheck> check_vault_data_json(std::string_view text,
                                             EnvelopeCheck check_entry_extensions);

// The records one by one, with the reader standing just before the record's value.
Result<void> read_category_json(json::Reader& reader, Category& out);
Result<void> read_entry_json(json::Reader& reader, Entry& out);
// The same, decoding UUIDs and times through `scratch`, which a caller reading many entries keeps.
Result<void> read_entry_json(json::Reader& reader, SecretText& scratch, Entry& out);

Result<void> read_extension_envelope_json(json::Reader& reader, ExtensionEnvelope& out);
Result<void> read_versioned_extension_json(json::Reader& reader, VersionedExtension& out);

// Writes the whole vault data: schemaVersion, categories, entries, and extensions only when the
// vault's envelope has a namespace. The text holds every secret of the vault.
SecretText write_vault_data_json(const VaultData& data, json::Layout layout);
// The same text appended to `out`, whose room is grown once to about the text's size.
void append_vault_data_json(const VaultData& data, json::Layout layout, SecretText& out);
// The same, showing `written` the whole of `out` so far after each record and at the end: every
// byte shown is final, so the caller may rewrite (seal) where it lies what it has not yet seen.
using WrittenSoFar = json::FunctionRef<void(std::span<char>)>;
void append_vault_data_json(const VaultData& data, json::Layout layout, SecretText& out,
                            WrittenSoFar written);
// About the size of that text, from the texts' sizes alone: exact in the compact layout for texts
// that need no escape and entries without extension namespaces; more is only a regrowth.
std::size_t vault_data_json_size_hint(const VaultData& data, json::Layout layout);

// The record writers, serving both layouts (and the vault view, for categories).
void write_category_json(json::Writer& writer, const Category& category);
void write_entry_json(json::Writer& writer, const Entry& entry);
void write_extension_envelope_json(json::Writer& writer, const ExtensionEnvelope& envelope);
void write_versioned_extension_json(json::Writer& writer, const VersionedExtension& extension);

// The "extensions" key and its envelope, inside an open Entry or VaultData object. Writes
// nothing when the envelope has no namespace, whatever its schemaVersion.
void write_extensions_field(json::Writer& writer, const ExtensionEnvelope& envelope);

}  // namespace kelvora::vault
