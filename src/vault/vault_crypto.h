#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/key32.h"
#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_header.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

inline constexpr std::size_t MAX_EXTENSION_NAMESPACES = 64;
inline constexpr std::size_t MAX_EXTENSION_NAME_CHARS = 128;
inline constexpr std::size_t MAX_EXTENSION_ENVELOPE_BYTES = 8388608;

// A freshly encoded vault file: the header it carries and the complete image. The image is in
// a secret buffer because it is sealed where its plaintext was written (one buffer for both).
struct EncodedVaultFile {
  VaultHeader header;
  SecretBytes bytes;
};

// Encrypts `data` under `key` into a complete file image. The new header copies `header` with
// version 2 and a fresh random nonce (never the one `header` carries). Changes none of its
// inputs; the plaintext is wiped on every path.
Result<EncodedVaultFile> encode_vault_file(const VaultHeader& header, const Key32& key,
                                           const VaultData& data, RandomSource& random);

// Authenticates and decrypts a payload, reads the vault data and checks its schema version and
// every extension envelope. A wrong key and any changed byte give the one message "Neteisingas
// pagrindinis slaptažodis, raktinis failas arba sugadintas failas".
Result<VaultData> decrypt_vault_data(std::span<const std::uint8_t> payload,
                                     std::span<const std::uint8_t> associated,
                                     std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                     const Key32& key);

// The payload of a file image parsed from `image` (parse_vault_file(image.span())), writable
// for a decryption where it lies.
inline std::span<std::uint8_t> writable_payload(SecretBytes& image, const ParsedVaultFile& parsed) {
  const auto offset = static_cast<std::size_t>(parsed.payload.data() - image.data());
  return std::span<std::uint8_t>(image.data() + offset, parsed.payload.size());
}

// The same, decrypting the payload where it lies (AES-GCM allows it): the caller's buffer then
// holds the plaintext, and the caller wipes it. A vault is held once in memory, not twice.
Result<VaultData> decrypt_vault_data_in_place(
    std::span<std::uint8_t> payload, std::span<const std::uint8_t> associated,
    std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce, const Key32& key);

// Every check of decrypt_vault_data, with the same outcome and the same error, but no record is
// built: for reading back a file just written. The payload is decrypted into `plaintext`, which
// the caller may keep across calls; its content is wiped before this returns.
Result<void> check_vault_payload(std::span<const std::uint8_t> payload,
                                 std::span<const std::uint8_t> associated,
                                 std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                 const Key32& key, SecretBytes& plaintext);

// The same checks on a payload decrypted where it lies: the caller's buffer then holds the
// plaintext (or zeros, when the tag fails), and the caller wipes it.
Result<void> check_vault_payload_in_place(std::span<std::uint8_t> payload,
                                          std::span<const std::uint8_t> associated,
                                          std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                          const Key32& key);

// Only the first step of check_vault_payload, for a payload whose records are already known to
// pass: authenticates and decrypts it whole, keeping nothing of the plaintext, with the same
// errors; no record is read.
Result<void> authenticate_vault_payload(std::span<const std::uint8_t> payload,
                                        std::span<const std::uint8_t> associated,
                                        std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                        const Key32& key);

// The rules every envelope must keep on open and save.
Result<void> validate_extensions(const ExtensionEnvelope& envelope);

}  // namespace kelvora::vault
