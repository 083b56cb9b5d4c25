// Splits arbitrary bytes as a vault file image: magic, length, header JSON and its value rules,
// then one decryption attempt under a fixed key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vault/vault_crypto.h"
#include "vault/vault_file_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora;
  using namespace kelvora::vault;
  const std::span<const std::uint8_t> image(data, size);
  auto parsed = parse_vault_file(image);
  if (!parsed.ok()) {
    (void)error_text(parsed.error());
    return 0;
  }
  // The views must lie inside the image, back to back after the prefix.
  if (parsed->header_bytes.data() != data + VAULT_PREFIX_BYTES ||
      parsed->payload.data() != data + VAULT_PREFIX_BYTES + parsed->header_bytes.size() ||
      VAULT_PREFIX_BYTES + parsed->header_bytes.size() + parsed->payload.size() != size) {
    std::abort();
  }
  // Validation is deterministic: the header passed once, so it passes again with equal results.
  auto again = validate_vault_header(parsed->header);
  if (!again.ok() || again->salt != parsed->params.salt || again->nonce != parsed->params.nonce) {
    std::abort();
  }
  // The tag check and the bounds before it run on whatever payload came in.
  Key32 key;
  (void)decrypt_vault_data(parsed->payload, parsed->header_bytes, parsed->params.nonce, key);
  return 0;
}
