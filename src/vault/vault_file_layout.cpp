#include "vault/vault_file_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/base64.h"
#include "vault/vault_header_json.h"

namespace kelvora::vault {

Result<std::vector<std::uint8_t>> decode_base64_field(std::string_view text,
                                                      std::string_view label) {
  auto bytes = decode_base64(text);
  if (!bytes) return AppError::message(fmt::format("Neteisingas {} formatas", label));
  return std::move(*bytes);
}

Result<HeaderParameters> validate_vault_header(const VaultHeader& header) {
  if (header.version != 1 && header.version != 2) {
    return AppError::message("Nepalaikoma seifo versija");
  }
  KELVORA_TRY_ASSIGN(auto nonce, decode_base64_field(header.nonce, "nonce"));
  if (nonce.size() != VAULT_NONCE_BYTES) {
    return AppError::message(fmt::format("Nonce turi būti tiksliai {} baitų", VAULT_NONCE_BYTES));
  }
  KELVORA_TRY_ASSIGN(auto salt, decode_base64_field(header.salt, "druskos"));
  if (salt.size() < MIN_SALT_BYTES || salt.size() > MAX_SALT_BYTES) {
    return AppError::message(
        fmt::format("Druska turi būti nuo {} iki {} baitų", MIN_SALT_BYTES, MAX_SALT_BYTES));
  }
  if (header.memory_kib > MAX_ARGON2_MEMORY_KIB || header.iterations > MAX_ARGON2_ITERATIONS ||
      header.lanes > MAX_ARGON2_LANES) {
    return AppError::message("Argon2 parametrai viršija leistinas ribas");
  }
  // Argon2id's own minimums, checked here so that a header the derivation would refuse is
  // reported before any work. lanes <= 64 keeps the product in range.
  const char* reason = nullptr;
  if (header.memory_kib < 8 || header.memory_kib < 8 * header.lanes) {
    reason = "memory cost is too small";
  } else if (header.iterations == 0) {
    reason = "time cost is too small";
  } else if (header.lanes == 0) {
    reason = "not enough threads";
  }
  if (reason != nullptr) {
    return AppError::message(fmt::format("Neteisingi Argon2 parametrai: {}", reason));
  }
  HeaderParameters params;
  params.memory_kib = header.memory_kib;
  params.iterations = header.iterations;
  params.lanes = header.lanes;
  params.key_length = VAULT_KEY_BYTES;
  params.salt = std::move(salt);
  std::copy(nonce.begin(), nonce.end(), params.nonce.begin());
  return params;
}

Result<std::uint64_t> check_vault_file_prefix(std::span<const std::uint8_t> prefix,
                                              std::uint64_t file_size) {
  if (prefix.size() < VAULT_PREFIX_BYTES || file_size < VAULT_PREFIX_BYTES ||
      !std::equal(VAULT_MAGIC.begin(), VAULT_MAGIC.end(), prefix.begin())) {
    return AppError::message("Tai nėra Kelvora .kvl failas");
  }
  const std::uint64_t header_size = std::uint64_t{prefix[8]} | (std::uint64_t{prefix[9]} << 8) |
                                    (std::uint64_t{prefix[10]} << 16) |
                                    (std::uint64_t{prefix[11]} << 24);
  // Compared against what follows the prefix, so the sum cannot overflow.
  if (header_size > file_size - VAULT_PREFIX_BYTES) {
    return AppError::message("Sugadinta seifo antraštė");
  }
  return header_size;
}

Result<ReadVaultHeader> read_stored_vault_header(std::span<const std::uint8_t> header_bytes) {
  KELVORA_TRY_ASSIGN(VaultHeader header, read_vault_header_json(header_bytes));
  KELVORA_TRY_ASSIGN(HeaderParameters params, validate_vault_header(header));
  return ReadVaultHeader{std::move(header), std::move(params)};
}

Result<ParsedVaultFile> parse_vault_file(std::span<const std::uint8_t> image) {
  KELVORA_TRY_ASSIGN(const std::uint64_t header_size, check_vault_file_prefix(image, image.size()));
  const auto header_bytes =
      image.subspan(VAULT_PREFIX_BYTES, static_cast<std::size_t>(header_size));
  KELVORA_TRY_ASSIGN(ReadVaultHeader read, read_stored_vault_header(header_bytes));
  ParsedVaultFile parsed;
  parsed.header = std::move(read.header);
  parsed.params = std::move(read.params);
  parsed.header_bytes = header_bytes;
  parsed.payload = image.subspan(VAULT_PREFIX_BYTES + header_bytes.size());
  return parsed;
}

void write_vault_file_prefix(std::span<const std::uint8_t> header_bytes,
                             std::span<std::uint8_t> image) noexcept {
  const auto size = static_cast<std::uint32_t>(header_bytes.size());
  std::copy(VAULT_MAGIC.begin(), VAULT_MAGIC.end(), image.begin());
  image[8] = static_cast<std::uint8_t>(size);
  image[9] = static_cast<std::uint8_t>(size >> 8);
  image[10] = static_cast<std::uint8_t>(size >> 16);
  image[11] = static_cast<std::uint8_t>(size >> 24);
  if (!header_bytes.empty()) {
    std::memcpy(image.data() + VAULT_PREFIX_BYTES, header_bytes.data(), header_bytes.size());
  }
}

std::vector<std::uint8_t> build_vault_file_image(std::span<const std::uint8_t> header_bytes,
                                                 std::span<const std::uint8_t> sealed_payload) {
  std::vector<std::uint8_t> image(VAULT_PREFIX_BYTES + header_bytes.size() + sealed_payload.size());
  write_vault_file_prefix(header_bytes, image);
  if (!sealed_payload.empty()) {
    std::memcpy(image.data() + VAULT_PREFIX_BYTES + header_bytes.size(), sealed_payload.data(),
                sealed_payload.size());
  }
  return image;
}

}  // namespace kelvora::vault
