#include "vault/payload_encryption.h"

#include <openssl/evp.h>

#include <algorithm>

#include "core/secure_memory.h"
#include "vault/cipher_context.h"

namespace kelvora::vault {

namespace {

CipherContext start(bool encrypt, const Key32& key,
                    std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || !key.valid()) return nullptr;
  const auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  if (init(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return nullptr;
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN,
                          static_cast<int>(VAULT_NONCE_BYTES), nullptr) != 1) {
    return nullptr;
  }
  if (init(context.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) return nullptr;
  return context;
}

}  // namespace

PayloadSealer::PayloadSealer(const Key32& key,
                             std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                             std::span<const std::uint8_t> associated) {
  if (associated.size() > MAX_GCM_ASSOCIATED_BYTES) {
    failed_ = true;
    return;
  }
  context_ = start(true, key, nonce);
  failed_ = !context_ ||
            !cipher_update(context_.get(), true, associated.data(), associated.size(), nullptr);
}

void PayloadSealer::seal(std::span<const std::uint8_t> piece, std::uint8_t* out) {
  if (failed_ || piece.empty()) return;
  text_bytes_ += piece.size();
  failed_ = text_bytes_ > MAX_GCM_PLAINTEXT_BYTES ||
            !cipher_update(context_.get(), true, piece.data(), piece.size(), out);
}

Result<void> PayloadSealer::finish(std::span<std::uint8_t, VAULT_TAG_BYTES> tag) {
  int final_bytes = 0;
  if (failed_ || EVP_EncryptFinal_ex(context_.get(), tag.data(), &final_bytes) != 1 ||
      final_bytes != 0 ||
      EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(VAULT_TAG_BYTES),
                          tag.data()) != 1) {
    failed_ = true;
    return AppError::message("Šifravimas nepavyko");
  }
  return success();
}

Result<void> seal_payload(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                          std::span<const std::uint8_t> associated,
                          std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out) {
  if (out.size() != plaintext.size() + VAULT_TAG_BYTES) {
    return AppError::message("Šifravimas nepavyko");
  }
  PayloadSealer sealer(key, nonce, associated);
  sealer.seal(plaintext, out.data());
  return sealer.finish(out.subspan(plaintext.size()).first<VAULT_TAG_BYTES>());
}

namespace {

// A decryption context with its tag set, or null when the lengths are out of bounds or OpenSSL
// fails.
CipherContext start_opening(const Key32& key,
                            std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                            std::span<const std::uint8_t> associated,
                            std::span<const std::uint8_t> sealed) {
  if (sealed.size() < VAULT_TAG_BYTES ||
      sealed.size() - VAULT_TAG_BYTES > MAX_GCM_PLAINTEXT_BYTES ||
      associated.size() > MAX_GCM_ASSOCIATED_BYTES) {
    return nullptr;
  }
  CipherContext context = start(false, key, nonce);
  if (!context) return nullptr;
  // EVP_DecryptFinal_ex compares the tag in constant time (CRYPTO_memcmp).
  std::uint8_t tag[VAULT_TAG_BYTES];
  std::copy_n(sealed.data() + sealed.size() - VAULT_TAG_BYTES, VAULT_TAG_BYTES, tag);
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(VAULT_TAG_BYTES),
                          tag) != 1) {
    return nullptr;
  }
  return context;
}

bool finish_opening(EVP_CIPHER_CTX* context) {
  std::uint8_t final_block[VAULT_TAG_BYTES];
  int final_bytes = 0;
  return EVP_DecryptFinal_ex(context, final_block, &final_bytes) == 1 && final_bytes == 0;
}

// Small enough to stay in the cache, large enough that the calls cost nothing.
constexpr std::size_t kAuthenticationPiece = std::size_t{64} << 10;

}  // namespace

bool open_payload(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                  std::span<const std::uint8_t> associated, std::span<const std::uint8_t> sealed,
                  SecretBytes& plaintext) {
  // The content goes; the capacity stays for a caller that reuses the buffer.
  plaintext.resize(0);
  CipherContext context = start_opening(key, nonce, associated, sealed);
  if (!context) {
    plaintext.wipe();
    return false;
  }
  const std::size_t text_size = sealed.size() - VAULT_TAG_BYTES;
  // Decrypted straight from the sealed bytes into the buffer. Until the tag has been checked its
  // content is unauthenticated, so every failure below wipes it.
  plaintext.resize_for_overwrite(text_size);
  const bool ok =
      cipher_update(context.get(), false, associated.data(), associated.size(), nullptr) &&
      cipher_update(context.get(), false, sealed.data(), text_size, plaintext.data()) &&
      finish_opening(context.get());
  if (!ok) {
    plaintext.wipe();
    return false;
  }
  return true;
}

bool authenticate_payload(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                          std::span<const std::uint8_t> associated,
                          std::span<const std::uint8_t> sealed) {
  CipherContext context = start_opening(key, nonce, associated, sealed);
  if (!context) return false;
  const std::size_t text_size = sealed.size() - VAULT_TAG_BYTES;
  SecretBytes piece;  // wiped when released
  piece.resize_for_overwrite(std::min(text_size, kAuthenticationPiece));
  bool ok = cipher_update(context.get(), false, associated.data(), associated.size(), nullptr);
  for (std::size_t done = 0; ok && done < text_size; done += piece.size()) {
    const std::size_t size = std::min(piece.size(), text_size - done);
    ok = cipher_update(context.get(), false, sealed.data() + done, size, piece.data());
  }
  return ok && finish_opening(context.get());
}

std::optional<std::span<std::uint8_t>> open_payload_in_place(
    const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
    std::span<const std::uint8_t> associated, std::span<std::uint8_t> sealed) {
  // The tag is taken before the text is overwritten (it lies after the text anyway).
  CipherContext context = start_opening(key, nonce, associated, sealed);
  if (!context) return std::nullopt;
  const std::span<std::uint8_t> text = sealed.first(sealed.size() - VAULT_TAG_BYTES);
  // Until the tag has been checked the text is unauthenticated: a failure zeroes it.
  if (!cipher_update(context.get(), false, associated.data(), associated.size(), nullptr) ||
      !cipher_update(context.get(), false, text.data(), text.size(), text.data()) ||
      !finish_opening(context.get())) {
    secure_zero(text.data(), text.size());
    return std::nullopt;
  }
  return text;
}

}  // namespace kelvora::vault
