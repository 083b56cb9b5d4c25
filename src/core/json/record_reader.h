#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/function_ref.h"
#include "core/json/reader.h"
#include "core/result.h"
#include "core/secret_buffer.h"

// Reading records straight from JSON text with a Reader. A record is a JSON object (fields by
// key, in any order) or a JSON array (fields by position in declaration order):
//
//   constexpr json::Field kCategoryFields[] = {{"id"}, {"name"}};
//   constexpr json::RecordShape kCategory{"Category", kCategoryFields};
//   Category category;
//   auto read_field = [&](std::size_t field) -> Result<void> {
//     if (field == 0) {
//       KELVORA_TRY_ASSIGN(category.id, json::read_uuid_with(reader, parse_uuid));
//     } else {
//       KELVORA_TRY_ASSIGN(category.name, json::read_text(reader));
//     }
//     return success();
//   };
//   KELVORA_TRY(json::read_record(reader, kCategory, read_field));
//
// (Name the lambda as above: a KELVORA_TRY around a lambda that itself uses KELVORA_TRY
// trips -Wshadow.)
//
// Optional fields keep whatever the caller set before the call (set the defaults first).
// Every error carries the position where reading stopped: data errors on a scalar at its end,
// on a found array/object before its bracket, missing field and invalid length after the
// record's closing bracket, duplicate field at the closing quote of the repeated key.

namespace kelvora::json {

struct Field {
  std::string_view name;  // the JSON key, matched byte for byte against the decoded key
  bool required = true;   // false: the field has a default and may be left out
};

struct RecordShape {
  std::string_view name;  // "Entry": gives "struct Entry" and "struct Entry with 11 elements"
  std::span<const Field> fields;  // declaration order; at most 64 fields
};

// "struct {name}".
std::string record_expecting(const RecordShape& shape);
// "struct {name} with {N} elements".
std::string record_length_expecting(const RecordShape& shape);

// Reads the field with index `field` (into RecordShape::fields) from the reader, which stands
// just before the field's value.
using FieldReader = FunctionRef<Result<void>(std::size_t field)>;

// Reads one record: an object ("missing field `x`" for the first required field not given, in
// declaration order; "duplicate field `x`"; unknown keys skipped with skip_value) or an array
// ("invalid length {i}, expected struct X with N elements" for the first required field without
// an element; an element after the last field gives "trailing characters"/"trailing comma");
// anything else gives "invalid type: {found}, expected struct X". Counts one level of depth.
Result<void> read_record(Reader& reader, const RecordShape& shape, FieldReader read_field);

// A JSON array of any length whose elements `read_element` reads one by one (the reader stands
// before each element). Anything else: "invalid type: {found}, expected {expected}".
Result<void> read_sequence(Reader& reader, std::string_view expected,
                           FunctionRef<Result<void>()> read_element);

// A JSON object whose members `read_member` reads, given the decoded key (the reader stands
// before the member's value). Repeated keys are passed on again: the callback decides (for an
// ordered map, the later value replaces the earlier). Anything else: "invalid type: {found},
// expected {expected}".
Result<void> read_map(Reader& reader, std::string_view expected,
                      FunctionRef<Result<void>(std::string&& key)> read_member);

// Typed values. Each refuses a JSON value of another kind with "invalid type: {found},
// expected {what}" and an integer out of range with "invalid value: integer `n`, expected {what}".
Result<SecretText> read_text(Reader& reader);    // a string;            "a string"
Result<std::uint8_t> read_u8(Reader& reader);    // integer 0..255;      "u8"
Result<std::uint32_t> read_u32(Reader& reader);  // integer 0..2^32-1;   "u32"
Result<bool> read_boolean(Reader& reader);       // true or false;       "a boolean"

// True (and consumed) when the next value is null; false (nothing consumed) otherwise. For
// optional fields that accept null as "none".
Result<bool> read_null_if_present(Reader& reader);

// A string handed to `parse` (Result<T>(std::string_view)), for UUIDs and times. A non-string is
// refused with "invalid type: {found}, expected {expected}"; a parse failure becomes a JSON
// error whose message is the failure's own text (AppError::payload, for example "UUID parsing
// failed: ..." or "input is out of range"), at the end of the string.
template <class Parse>
auto read_string_with(Reader& reader, std::string_view expected, Parse&& parse)
    -> decltype(parse(std::string_view{})) {
  if (reader.peek() != Token::String) return reader.unexpected(expected);
  SecretText text;
  KELVORA_TRY(reader.read_string(text));
  auto parsed = parse(text.view());
  if (!parsed.ok()) return reader.error_here(std::string(parsed.error().payload()));
  return parsed;
}

inline constexpr std::string_view kExpectUuid = "a formatted UUID string";
inline constexpr std::string_view kExpectTime = "an RFC 3339 formatted date and time string";

// Shorthands: read_string_with(reader, kExpectUuid, parse_uuid) and
// read_string_with(reader, kExpectTime, parse_rfc3339).
template <class Parse>
auto read_uuid_with(Reader& reader, Parse&& parse) {
  return read_string_with(reader, kExpectUuid, std::forward<Parse>(parse));
}
template <class Parse>
auto read_time_with(Reader& reader, Parse&& parse) {
  return read_string_with(reader, kExpectTime, std::forward<Parse>(parse));
}

// Reads a whole text as one record-level value with `read_top` (which reads the value at the
// reader), then requires that only whitespace follows ("trailing characters").
Result<void> read_whole_text(std::string_view text, FunctionRef<Result<void>(Reader&)> read_top);

}  // namespace kelvora::json
