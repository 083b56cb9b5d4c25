#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/found.h"
#include "core/json/function_ref.h"
#include "core/json/record_reader.h"
#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"

// Converted values: records and typed values read out of an already parsed tree (command
// arguments). Errors are AppError::json(message) without a position (line 0).
//
//   constexpr json::Field kFields[] = {{"id"}, {"title"}, ...};
//   constexpr json::RecordShape kEntryInput{"EntryInput", kFields};
//   EntryInput input;
//   auto read = [&](std::size_t field, json::Value& v) -> Result<void> { ... };
//   KELVORA_TRY(json::convert_object_record(object, kEntryInput, read));  // or _array_record

namespace kelvora::json {

// Converts the field with index `field` from `value` (which the callback may move from).
using FieldConverter = FunctionRef<Result<void>(std::size_t field, Value& value)>;

// Object form: members in the object's (key-sorted) order; a key that is no field is ignored;
// afterwards "missing field `x`" names the first required field not given, in declaration order.
Result<void> convert_object_record(Object& object, const RecordShape& shape,
                                   FieldConverter convert_field);
// Array form: the elements are the fields in declaration order. An array shorter than the
// required fields gives "invalid length {i}, expected struct X with N elements" (i: the first
// required field without an element); after all fields were converted, a longer array gives
// "invalid length {len}, expected fewer elements in array".
Result<void> convert_array_record(Array& array, const RecordShape& shape,
                                  FieldConverter convert_field);
// Either form by the value's type; any other value: "invalid type: {found}, expected struct X".
Result<void> convert_record(Value& value, const RecordShape& shape, FieldConverter convert_field);

// The error "invalid type: {found_text(value)}, expected {expected}", without position.
AppError convert_invalid_type(const Value& value, std::string_view expected);

// Typed values, with the texts of record_reader.h ("a string", "u8", "u32", "u64", "a boolean").
Result<SecretText> take_text(Value& value);  // the string is moved out of the tree
Result<std::uint8_t> convert_u8(const Value& value);
Result<std::uint32_t> convert_u32(const Value& value);
Result<std::uint64_t> convert_u64(const Value& value);
Result<bool> convert_bool(const Value& value);

// A string handed to `parse` (Result<T>(std::string_view)): a non-string gives "invalid type:
// {found}, expected {expected}"; a parse failure becomes a JSON error holding the failure's text.
template <class Parse>
auto convert_string_with(const Value& value, std::string_view expected, Parse&& parse)
    -> decltype(parse(std::string_view{})) {
  if (!value.is_string()) return convert_invalid_type(value, expected);
  auto parsed = parse(value.as_string().view());
  if (!parsed.ok()) return AppError::json(std::string(parsed.error().payload()));
  return parsed;
}
template <class Parse>
auto convert_uuid_with(const Value& value, Parse&& parse) {
  return convert_string_with(value, kExpectUuid, std::forward<Parse>(parse));
}

}  // namespace kelvora::json
