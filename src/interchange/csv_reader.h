#pragma once

#include <cstddef>
#include <string_view>

#include "core/json/function_ref.h"
#include "core/secret_buffer.h"

namespace kelvora::interchange {

// A reader for the import dialect: comma, double-quote quoting with "" inside, records ending at
// CR, LF or CR LF, empty lines skipped, a leading UTF-8 byte-order mark ignored. Malformed quoting
// is never an error: a quote opens a quoted field only as its first byte, a quote not doubled
// closes it, bytes after the closing quote are kept up to the next comma or record end, and an
// unclosed quote runs to the end of the text.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text);

  // Reads the next record, handing each field (unquoted, untrimmed) to `on_field` with its
  // position; false at the end of the text. The view lives until the next field.
  bool next_record(json::FunctionRef<void(std::size_t, std::string_view)> on_field);

 private:
  std::string_view read_field();

  std::string_view text_;
  std::size_t pos_ = 0;
  SecretText scratch_;  // a field whose text is not one piece of the input
};

}  // namespace kelvora::interchange
