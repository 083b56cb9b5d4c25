#include "vault/vault_files.h"

#include <cerrno>

#include <fmt/format.h>

#include "platform/bounded_read.h"
#include "platform/system_error.h"
#include "vault/payload_encryption.h"
#include "vault/vault_file_layout.h"

namespace kelvora::vault {

namespace {

// No vault can be larger: the prefix, the largest header and the largest sealed payload.
constexpr std::uint64_t kMaxVaultFileBytes =
    VAULT_PREFIX_BYTES + MAX_VAULT_HEADER_BYTES + MAX_GCM_PLAINTEXT_BYTES + VAULT_TAG_BYTES;

}  // namespace

Result<std::vector<std::uint8_t>> read_vault_file_image(const std::string& path) {
  std::vector<std::uint8_t> image;
  platform::ReadFailure failure;
  if (platform::read_regular_file(path, kMaxVaultFileBytes, image, failure)) return image;
  switch (failure.step) {
    case platform::ReadStep::NotRegular:
      return AppError::message(
          fmt::format("Seifo failo kelias '{}' nėra failas", platform::display_path(path)));
    case platform::ReadStep::TooLarge:
      return AppError::io_code(EFBIG);
    default:
      return AppError::io_code(failure.os_code);
  }
}

}  // namespace kelvora::vault
