#include "core/random_source.h"

#include <fmt/format.h>

#include "platform/random_bytes.h"

namespace kelvora {

Result<void> OsRandomSource::fill(std::span<std::uint8_t> out) {
  const int os_code = platform::fill_random_bytes(out);
  if (os_code == 0) return success();
  // The generator's own failure text, as a ready message for the caller to pass on.
  return AppError::message(
      fmt::format("Nepavyko gauti atsitiktinių baitų iš operacinės sistemos: {}",
                  error_text(AppError::io_code(os_code))));
}

}  // namespace kelvora
