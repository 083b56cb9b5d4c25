// The JSON reader on arbitrary bytes: the tree parse, then the compact and the indented
// writing of every accepted tree must read back to the same tree, and the skip must accept
// everything the tree parse accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/reader.h"
#include "core/json/tree.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora;
  using namespace kelvora::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto parsed = parse_value(text);
  Reader skipper(text);
  auto skipped = skipper.skip_value();
  const bool skip_accepts = skipped.ok() && skipper.finish().ok();
  if (!parsed.ok()) {
    const AppError& error = parsed.error();
    if (error.kind() != AppError::Kind::Json || error.line() == 0) std::abort();
    return 0;
  }
  if (!skip_accepts) std::abort();  // the skip checks less than the parse

  const SecretText compact = write_value(parsed.value(), Layout::Compact);
  auto again = parse_value(compact.view());
  if (!again.ok()) std::abort();
  if (write_value(again.value(), Layout::Compact).view() != compact.view()) std::abort();

  const SecretText indented = write_value(parsed.value(), Layout::Indented);
  auto from_indented = parse_value(indented.view());
  if (!from_indented.ok()) std::abort();
  if (write_value(from_indented.value(), Layout::Compact).view() != compact.view()) std::abort();
  return 0;
}
