#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvora::vault {

// An OpenSSL cipher context, freed (and cleansed by OpenSSL) with its owner.
struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Feeds associated data (out == nullptr) or text through an initialised context, encrypting or
// decrypting. EVP takes int lengths: longer inputs go through in pieces. GCM encrypts and decrypts
// in place (in == out), as the vault's payload is.
bool cipher_update(EVP_CIPHER_CTX* context, bool encrypt, const std::uint8_t* in, std::size_t size,
                   std::uint8_t* out);

}  // namespace kelvora::vault
