#include "vault/cipher_context.h"

#include <algorithm>

namespace kelvora::vault {

namespace {

constexpr std::size_t kMostUpdateBytes = std::size_t{1} << 30;

}  // namespace

bool cipher_update(EVP_CIPHER_CTX* context, bool encrypt, const std::uint8_t* in, std::size_t size,
                   std::uint8_t* out) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t piece = std::min(kMostUpdateBytes, size - done);
    int written = 0;
    const int ok = encrypt ? EVP_EncryptUpdate(context, out == nullptr ? nullptr : out + done,
                                               &written, in + done, static_cast<int>(piece))
                           : EVP_DecryptUpdate(context, out == nullptr ? nullptr : out + done,
                                               &written, in + done, static_cast<int>(piece));
    if (ok != 1 || static_cast<std::size_t>(written) != piece) return false;
    done += piece;
  }
  return true;
}

}  // namespace kelvora::vault
