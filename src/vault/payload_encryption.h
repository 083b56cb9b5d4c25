#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/key32.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/cipher_context.h"
#include "vault/vault_file_layout.h"

namespace kelvora::vault {

// AES-256-GCM with a 96-bit nonce and a 128-bit tag (NIST SP 800-38D) through OpenSSL.
// The standard's plaintext limit: 2^39 - 256 bits.
inline constexpr std::uint64_t MAX_GCM_PLAINTEXT_BYTES = 68719476704ull;
inline constexpr std::uint64_t MAX_GCM_ASSOCIATED_BYTES = 68719476736ull;
// How much written plaintext an encoding gathers before sealing it: small enough to be still in
// the cache, large enough that the calls cost nothing.
inline constexpr std::size_t VAULT_SEAL_PIECE_BYTES = std::size_t{64} << 10;

// Encrypts `plaintext` under `key` and `nonce` with `associated` data into `out`, which must be
// exactly plaintext.size() + 16 bytes: the ciphertext, then the tag. Fails with "Šifravimas
// nepavyko".
Result<void> seal_payload(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                          std::span<const std::uint8_t> associated,
                          std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out);

// The same sealing for a text written piece by piece: each piece is encrypted where it lies as
// soon as it is complete, while it is still in the cache, instead of the whole text read back
// once it is written. The ciphertext and the tag are exactly seal_payload's for the whole text,
// however it is cut. A failed step (or a text over the limit) fails finish().
class PayloadSealer {
 public:
  PayloadSealer(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                std::span<const std::uint8_t> associated);

  // Encrypts the next piece of the text into `out`, which is piece.size() bytes (the piece
  // itself for sealing in place).
  void seal(std::span<const std::uint8_t> piece, std::uint8_t* out);
  void seal_in_place(std::span<std::uint8_t> piece) { seal(piece, piece.data()); }
  // Writes the tag of the whole text; "Šifravimas nepavyko" when any step failed.
  Result<void> finish(std::span<std::uint8_t, VAULT_TAG_BYTES> tag);

 private:
  CipherContext context_;
  std::uint64_t text_bytes_ = 0;
  bool failed_ = false;
};

// Decrypts ciphertext-and-tag `sealed` into `plaintext` (replacing its content). Returns false
// when the lengths are out of bounds or the tag does not verify; `plaintext` is then wiped and
// empty, so nothing unauthenticated survives.
bool open_payload(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                  std::span<const std::uint8_t> associated, std::span<const std::uint8_t> sealed,
                  SecretBytes& plaintext);

// The same authentication and the same whole decryption as open_payload, for a payload whose
// content is already known: the plaintext goes through one small buffer, reused for each piece
// and wiped at the end, and nothing of it is kept. False exactly when open_payload fails.
bool authenticate_payload(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                          std::span<const std::uint8_t> associated,
                          std::span<const std::uint8_t> sealed);

// How many plaintext bytes a ciphertext-and-tag of `sealed_bytes` bytes holds (0 when too short
// to hold a tag).
inline std::size_t sealed_text_size(std::size_t sealed_bytes) {
  return sealed_bytes < VAULT_TAG_BYTES ? 0 : sealed_bytes - VAULT_TAG_BYTES;
}

// Decrypts ciphertext-and-tag `sealed` where it lies: gives its first sealed.size() - 16 bytes,
// which now hold the plaintext (the caller, whose buffer it is, wipes them). None when the
// lengths are out of bounds or the tag does not verify; the text bytes are then zeroed.
std::optional<std::span<std::uint8_t>> open_payload_in_place(
    const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
    std::span<const std::uint8_t> associated, std::span<std::uint8_t> sealed);

}  // namespace kelvora::vault
