// The two import parsers on any text: never a crash, and every entry they accept passes the
// entry rules. The first byte picks the format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/unicode_text.h"
#include "interchange/import_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The import reads only UTF-8 files; the parsers are never given anything else.
  if (!kelvora::is_valid_utf8(text)) return 0;
  auto parsed = (data[0] & 1) != 0 ? kelvora::interchange::parse_csv_import(text)
                                   : kelvora::interchange::parse_json_import(text);
  if (parsed.ok()) {
    for (const auto& entry : parsed.value()) {
      if (entry.title.empty() || entry.title.size() > 512 || entry.password.size() > 4096) {
        std::abort();
      }
      if (kelvora::trim_white_space(entry.title.view()).size() != entry.title.size()) std::abort();
    }
    if (parsed->size() > 10000) std::abort();
  }
  return 0;
}
