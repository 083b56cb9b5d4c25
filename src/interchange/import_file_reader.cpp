#include "interchange/import_file_reader.h"

#include <fmt/format.h>

#include <new>

#include "core/unicode_text.h"
#include "interchange/imported_entry.h"
#include "platform/bounded_read.h"
#include "platform/system_error.h"

namespace kelvora::interchange {
namespace {

std::string io_text(int code) {
  return error_text(AppError::io_code(code));
}

AppError too_large(std::string_view label) {
  return AppError::message(fmt::format("{} importas per didelis (maks. 25 MB)", label));
}

}  // namespace

Result<SecretText> read_import_file(const std::string& path, std::string_view label) {
  if (path.empty()) return AppError::message(fmt::format("Nepasirinktas {} importo failas", label));
  platform::RegularFile file;
  platform::ReadFailure failure;
  if (!file.open(path, failure)) {
    switch (failure.step) {
      case platform::ReadStep::Open:
        return AppError::message(fmt::format("Nepavyko atidaryti pasirinkto {} importo failo: {}",
                                             label, io_text(failure.os_code)));
      case platform::ReadStep::NotRegular:
        return AppError::message(fmt::format("Pasirinktas {} importo kelias nėra failas", label));
      default:
        return AppError::message(fmt::format("Nepavyko patikrinti pasirinkto {} importo failo: {}",
                                             label, io_text(failure.os_code)));
    }
  }
  if (file.size() > MAX_IMPORT_FILE_BYTES) return too_large(label);

  // One byte more than the cap notices a file that grew after its size was taken.
  constexpr std::size_t kLimit = MAX_IMPORT_FILE_BYTES + 1;
  SecretText text;
  try {
    text.reserve(static_cast<std::size_t>(file.size()));
    while (text.size() < kLimit) {
      if (text.capacity() == text.size()) {
        text.reserve(std::min(kLimit, std::max<std::size_t>(text.capacity() * 2, 4096)));
      }
      const std::size_t old_size = text.size();
      const std::size_t wanted = std::min(kLimit, text.capacity()) - old_size;
      text.resize(old_size + wanted);
      std::size_t count = 0;
      const int code = file.read_up_to(text.data() + old_size, wanted, count);
      text.resize(old_size + count);
      if (code != 0) {
        return AppError::message(fmt::format("Nepavyko perskaityti pasirinkto {} importo failo: {}",
                                             label, io_text(code)));
      }
      if (count < wanted) break;  // end of file
    }
  } catch (const std::bad_alloc&) {
    return AppError::message(fmt::format("Nepavyko perskaityti pasirinkto {} importo failo: {}",
                                         label, io_text(ENOMEM)));
  }
  if (text.size() > MAX_IMPORT_FILE_BYTES) return too_large(label);
  if (!is_valid_utf8(text.view())) {
    return AppError::message(fmt::format("{} failas nėra tinkamas UTF-8", label));
  }
  return text;
}

}  // namespace kelvora::interchange
