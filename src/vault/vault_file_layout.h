#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "vault/vault_header.h"

namespace kelvora::vault {

// A vault file: magic (8 bytes), header length H (u32 little-endian), H bytes of header JSON,
// then the AES-256-GCM ciphertext of the vault data followed by its 16-byte tag.
inline constexpr std::array<std::uint8_t, 8> VAULT_MAGIC = {'K', 'E', 'L', 'V', 'O', 'R', '0', '1'};
inline constexpr std::size_t VAULT_PREFIX_BYTES = 12;
inline constexpr std::size_t VAULT_NONCE_BYTES = 12;
inline constexpr std::size_t VAULT_TAG_BYTES = 16;
inline constexpr std::size_t VAULT_KEY_BYTES = 32;
inline constexpr std::size_t MIN_SALT_BYTES = 8;
inline constexpr std::size_t MAX_SALT_BYTES = 1024;
inline constexpr std::uint32_t MAX_ARGON2_MEMORY_KIB = 1048576;
inline constexpr std::uint32_t MAX_ARGON2_ITERATIONS = 100;
inline constexpr std::uint32_t MAX_ARGON2_LANES = 64;
inline constexpr std::uint64_t MAX_VAULT_HEADER_BYTES = 0xFFFFFFFFu;

// What a validated header gives the key derivation and the decryption.
struct HeaderParameters {
  std::uint32_t memory_kib = 0;
  std::uint32_t iterations = 0;
  std::uint32_t lanes = 0;
  std::size_t key_length = VAULT_KEY_BYTES;
  std::vector<std::uint8_t> salt;
  std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce{};
};

// A split file image. The two views borrow from the image passed to parse_vault_file and live
// no longer than it.
struct ParsedVaultFile {
  VaultHeader header;
  HeaderParameters params;
  std::span<const std::uint8_t> header_bytes;  // exactly as stored: the associated data
  std::span<const std::uint8_t> payload;       // ciphertext and tag; may be empty here
};

// A header as read from a file, with what its validation gives.
struct ReadVaultHeader {
  VaultHeader header;
  HeaderParameters params;
};

// The checks of the fixed prefix (its first VAULT_PREFIX_BYTES bytes, or fewer when the file is
// shorter) against the size of the whole file: "Tai nėra Kelvora .kvl failas", "Sugadinta seifo
// antraštė". Gives the declared header length.
Result<std::uint64_t> check_vault_file_prefix(std::span<const std::uint8_t> prefix,
                                              std::uint64_t file_size);
// Reads and validates the header's bytes: the header reader's Json error or a failure of
// validate_vault_header.
Result<ReadVaultHeader> read_stored_vault_header(std::span<const std::uint8_t> header_bytes);

// Splits and checks a whole file image: "Tai nėra Kelvora .kvl failas", "Sugadinta seifo
// antraštė", the header reader's Json error, or a failure of validate_vault_header.
Result<ParsedVaultFile> parse_vault_file(std::span<const std::uint8_t> image);

// The header's value rules, in order: version, nonce, salt, cost limits, Argon2id's own minimums.
Result<HeaderParameters> validate_vault_header(const VaultHeader& header);

// Canonical padded Base64 (standard alphabet); any violation gives "Neteisingas {label} formatas".
Result<std::vector<std::uint8_t>> decode_base64_field(std::string_view text,
                                                      std::string_view label);

// The complete file image: magic, header length, header bytes, then ciphertext with its tag.
// The caller has checked that the header fits in 32 bits.
std::vector<std::uint8_t> build_vault_file_image(std::span<const std::uint8_t> header_bytes,
                                                 std::span<const std::uint8_t> sealed_payload);

// Writes magic and header length and copies the header into the first
// VAULT_PREFIX_BYTES + header_bytes.size() bytes of `image`, which must be at least that long.
void write_vault_file_prefix(std::span<const std::uint8_t> header_bytes,
                             std::span<std::uint8_t> image) noexcept;

// A read-back that compares a file with an image already in memory reads it this much at a time,
// small enough to stay in the cache between the read and the comparison.
inline constexpr std::size_t VAULT_READ_PIECE_BYTES = std::size_t{64} << 10;

}  // namespace kelvora::vault
