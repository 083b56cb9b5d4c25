#include "core/json/record_reader.h"

#include <cassert>
#include <limits>

#include <fmt/format.h>

#include "core/json/found.h"

namespace kelvora::json {

namespace {

// The field named `key`, looked for from `start` on (wrapping round): records are mostly written
// in their shape's order, so the field after the last one read is nearly always the match.
std::size_t field_index(const RecordShape& shape, std::string_view key, std::size_t start) {
  const std::size_t count = shape.fields.size();
  for (std::size_t n = 0, i = start; n < count; ++n, i = i + 1 == count ? 0 : i + 1) {
    if (shape.fields[i].name == key) return i;
  }
  return count;
}

Result<void> read_record_object(Reader& reader, const RecordShape& shape, FieldReader read_field) {
  KELVORA_TRY(reader.begin_object());
  std::uint64_t seen = 0;
  std::string scratch;
  std::string_view key;
  std::size_t expected = 0;
  while (true) {
    KELVORA_TRY_ASSIGN(const bool more, reader.next_key(scratch, key));
    if (!more) break;
    const std::size_t index = field_index(shape, key, expected);
    if (index == shape.fields.size()) {
      KELVORA_TRY(reader.read_colon());
      KELVORA_TRY(reader.skip_value());
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if ((seen & bit) != 0) {
      return reader.error_here(fmt::format("duplicate field `{}`", shape.fields[index].name));
    }
    seen |= bit;
    expected = index + 1 == shape.fields.size() ? 0 : index + 1;
    KELVORA_TRY(reader.read_colon());
    KELVORA_TRY(read_field(index));
  }
  KELVORA_TRY(reader.end_object());
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i].required && (seen & (std::uint64_t{1} << i)) == 0) {
      return reader.error_here(fmt::format("missing field `{}`", shape.fields[i].name));
    }
  }
  return success();
}

Result<void> read_record_array(Reader& reader, const RecordShape& shape, FieldReader read_field) {
  KELVORA_TRY(reader.begin_array());
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    KELVORA_TRY_ASSIGN(const bool more, reader.next_element());
    if (more) {
      KELVORA_TRY(read_field(i));
      continue;
    }
    if (!shape.fields[i].required) continue;  // keeps its default
    KELVORA_TRY(reader.end_array());
    return reader.error_here(
        fmt::format("invalid length {}, expected {}", i, record_length_expecting(shape)));
  }
  return reader.end_array();  // "trailing characters"/"trailing comma" for an extra element
}

}  // namespace

std::string record_expecting(const RecordShape& shape) {
  return fmt::format("struct {}", shape.name);
}

std::string record_length_expecting(const RecordShape& shape) {
  return fmt::format("struct {} with {} elements", shape.name, shape.fields.size());
}

Result<void> read_record(Reader& reader, const RecordShape& shape, FieldReader read_field) {
  assert(shape.fields.size() <= 64);
  switch (reader.peek()) {
    case Token::BeginObject:
      return read_record_object(reader, shape, read_field);
    case Token::BeginArray:
      return read_record_array(reader, shape, read_field);
    default:
      return reader.unexpected(record_expecting(shape));
  }
}

Result<void> read_sequence(Reader& reader, std::string_view expected,
                           FunctionRef<Result<void>()> read_element) {
  if (reader.peek() != Token::BeginArray) return reader.unexpected(expected);
  KELVORA_TRY(reader.begin_array());
  while (true) {
    KELVORA_TRY_ASSIGN(const bool more, reader.next_element());
    if (!more) break;
    KELVORA_TRY(read_element());
  }
  return reader.end_array();
}

Result<void> read_map(Reader& reader, std::string_view expected,
                      FunctionRef<Result<void>(std::string&& key)> read_member) {
  if (reader.peek() != Token::BeginObject) return reader.unexpected(expected);
  KELVORA_TRY(reader.begin_object());
  while (true) {
    std::string key;
    KELVORA_TRY_ASSIGN(const bool more, reader.next_key(key));
    if (!more) break;
    KELVORA_TRY(reader.read_colon());
    KELVORA_TRY(read_member(std::move(key)));
  }
  return reader.end_object();
}

Result<SecretText> read_text(Reader& reader) {
  if (reader.peek() != Token::String) return reader.unexpected("a string");
  return reader.read_string();
}

namespace {

Result<std::uint64_t> read_unsigned(Reader& reader, std::uint64_t max, std::string_view what) {
  if (reader.peek() != Token::Number) return reader.unexpected(what);
  KELVORA_TRY_ASSIGN(const Number number, reader.read_number());
  switch (number.kind) {
    case Number::Kind::U64:
      if (number.u64 > max) {
        return reader.error_here(invalid_value_message(found_u64(number.u64), what));
      }
      return number.u64;
    case Number::Kind::I64:
      return reader.error_here(invalid_value_message(found_i64(number.i64), what));
    case Number::Kind::Double:
      break;
  }
  return reader.error_here(invalid_type_message(found_double(number.f64), what));
}

}  // namespace

Result<std::uint8_t> read_u8(Reader& reader) {
  KELVORA_TRY_ASSIGN(const std::uint64_t value,
                     read_unsigned(reader, std::numeric_limits<std::uint8_t>::max(), "u8"));
  return static_cast<std::uint8_t>(value);
}

Result<std::uint32_t> read_u32(Reader& reader) {
  KELVORA_TRY_ASSIGN(const std::uint64_t value,
                     read_unsigned(reader, std::numeric_limits<std::uint32_t>::max(), "u32"));
  return static_cast<std::uint32_t>(value);
}

Result<bool> read_boolean(Reader& reader) {
  const Token token = reader.peek();
  if (token != Token::True && token != Token::False) return reader.unexpected("a boolean");
  return reader.read_bool();
}

Result<bool> read_null_if_present(Reader& reader) {
  if (reader.peek() != Token::Null) return false;
  KELVORA_TRY(reader.read_null());
  return true;
}

Result<void> read_whole_text(std::string_view text, FunctionRef<Result<void>(Reader&)> read_top) {
  Reader reader(text);
  KELVORA_TRY(read_top(reader));
  return reader.finish();
}

}  // namespace kelvora::json
