#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base64.h"
#include "core/key32.h"
#include "core/random_source.h"
#include "core/uuid.h"
#include "vault/file_operations.h"
#include "vault/key_derivation.h"
#include "vault/vault_crypto.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_files.h"
#include "vault/vault_header.h"
#include "vault/vault_lock.h"
#include "vault/vault_records.h"
#include "vault/vault_session.h"

namespace kelvora::testing {

// A header with the smallest Argon2id costs, so derivations in tests take microseconds.
inline vault::VaultHeader small_cost_header(bool requires_keyfile = false) {
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 12> nonce{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0xA0 + i);
  vault::VaultHeader header;
  header.version = 2;
  header.salt = encode_base64(salt);
  header.nonce = encode_base64(nonce);
  header.memory_kib = 8;
  header.iterations = 1;
  header.lanes = 1;
  header.requires_keyfile = requires_keyfile;
  header.created_at = Timestamp{1765800000, 0};
  return header;
}

inline Uuid fixed_uuid(std::uint8_t seed) {
  Uuid id;
  for (std::size_t i = 0; i < id.bytes.size(); ++i) {
    id.bytes[i] = static_cast<std::uint8_t>(seed + i);
  }
  id.bytes[6] = static_cast<std::uint8_t>(0x40 | (id.bytes[6] & 0x0F));
  id.bytes[8] = static_cast<std::uint8_t>(0x80 | (id.bytes[8] & 0x3F));
  return id;
}

// Vault data whose one entry is titled `marker`, so a file's content can be told by its title.
inline vault::VaultData marked_data(std::string_view marker) {
  vault::VaultData data;
  data.categories.push_back({fixed_uuid(1), SecretText("Asmeniniai")});
  vault::Entry entry;
  entry.id = fixed_uuid(40);
  entry.title = SecretText(marker);
  entry.username = SecretText("user");
  entry.password = SecretText("correct horse battery staple");
  entry.category_id = fixed_uuid(1);
  entry.updated_at = Timestamp{1765800000, 0};
  data.entries.push_back(std::move(entry));
  return data;
}

inline Key32 key_from(std::string_view text) {
  Key32 key;
  for (std::size_t i = 0; i < Key32::size(); ++i) {
    key.data()[i] = static_cast<std::uint8_t>(text[i % text.size()]);
  }
  return key;
}

// What a vault-named file holds: "-" when absent, the title of its entry when it decrypts with
// the key, "unreadable" otherwise.
inline std::string content_of(const std::string& path, const Key32& key) {
  vault::PosixFileOperations files;
  if (!files.exists(path)) return "-";
  auto image = files.read_file(path);
  if (!image.ok()) return "unreadable";
  auto parsed = vault::parse_vault_file(image.value());
  if (!parsed.ok()) return "unreadable";
  auto data =
      vault::decrypt_vault_data(parsed->payload, parsed->header_bytes, parsed->params.nonce, key);
  if (!data.ok() || data->entries.empty()) return "unreadable";
  return std::string(data->entries.front().title.view());
}

// The header a vault-named file carries, when it parses.
inline std::optional<vault::VaultHeader> header_of(const std::string& path) {
  vault::PosixFileOperations files;
  auto image = files.read_file(path);
  if (!image.ok()) return std::nullopt;
  auto parsed = vault::parse_vault_file(image.value());
  if (!parsed.ok()) return std::nullopt;
  return parsed->header;
}

// A session for the vault at `path` (its lock taken), not installed anywhere.
inline Result<vault::VaultSession> make_session(const std::string& path, std::string_view marker,
                                                std::string_view key_text = "test-key",
                                                std::uint8_t id_seed = 90) {
  KELVORA_TRY_ASSIGN(vault::VaultLock lock, vault::VaultLock::acquire(path));
  return vault::VaultSession{path,
                             small_cost_header(),
                             marked_data(marker),
                             std::move(lock),
                             fixed_uuid(id_seed),
                             key_from(key_text)};
}

// Parses one file image held in memory and opens it with the password and keyfile.
inline Result<vault::OpenedVault> open_vault_image_in_memory(
    std::span<const std::uint8_t> image, SecretText password,
    std::optional<std::string> keyfile_path) {
  KELVORA_TRY_ASSIGN(vault::ParsedVaultFile parsed, vault::parse_vault_file(image));
  KELVORA_TRY_ASSIGN(Key32 key,
                     vault::derive_vault_key(std::move(password), std::move(keyfile_path),
                                             parsed.header.requires_keyfile, parsed.params));
  KELVORA_TRY_ASSIGN(
      vault::VaultData data,
      vault::decrypt_vault_data(parsed.payload, parsed.header_bytes, parsed.params.nonce, key));
  return vault::OpenedVault{std::move(parsed.header), std::move(key), std::move(data)};
}

}  // namespace kelvora::testing
