#include "vault/keyfile.h"

#include <fmt/format.h>

#include "platform/bounded_read.h"

namespace kelvora::vault {

namespace {

constexpr std::string_view kWrongSize = "Raktinis failas turi būti tiksliai 32 baitų";

std::string system_text(int os_code) {
  return error_text(AppError::io_code(os_code));
}

}  // namespace

Result<SecretBytes> read_keyfile(const std::string& path) {
  platform::RegularFile file;
  platform::ReadFailure failure;
  if (!file.open(path, failure)) {
    switch (failure.step) {
      case platform::ReadStep::Open:
        return AppError::message(fmt::format("Nepavyko atidaryti pasirinkto raktinio failo: {}",
                                             system_text(failure.os_code)));
      case platform::ReadStep::NotRegular:
        return AppError::message("Pasirinktas raktinio failo kelias nėra failas");
      default:
        return AppError::message(fmt::format("Nepavyko patikrinti pasirinkto raktinio failo: {}",
                                             system_text(failure.os_code)));
    }
  }
  // Refused by its size before anything is read.
  if (file.size() > KEYFILE_BYTES) return AppError::message(std::string(kWrongSize));

  // One byte of room beyond 32 tells a file that grew since it was inspected.
  SecretBytes content;
  content.resize(KEYFILE_BYTES + 1);
  std::size_t count = 0;
  if (const int error = file.read_up_to(content.data(), content.size(), count); error != 0) {
    content.wipe();
    return AppError::message(
        fmt::format("Nepavyko perskaityti pasirinkto raktinio failo: {}", system_text(error)));
  }
  if (count != KEYFILE_BYTES) {
    content.wipe();
    return AppError::message(std::string(kWrongSize));
  }
  content.resize(KEYFILE_BYTES);
  return content;
}

}  // namespace kelvora::vault
