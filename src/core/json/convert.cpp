#include "core/json/convert.h"

#include <cassert>
#include <limits>

#include <fmt/format.h>

namespace kelvora::json {

AppError convert_invalid_type(const Value& value, std::string_view expected) {
  return AppError::json(invalid_type_message(found_text(value), expected));
}

Result<void> convert_object_record(Object& object, const RecordShape& shape,
                                   FieldConverter convert_field) {
  assert(shape.fields.size() <= 64);
  std::uint64_t seen = 0;
  for (auto& [key, member] : object.members()) {
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      if (shape.fields[i].name != key) continue;
      seen |= std::uint64_t{1} << i;
      KELVORA_TRY(convert_field(i, member));
      break;
    }
  }
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i].required && (seen & (std::uint64_t{1} << i)) == 0) {
      return AppError::json(fmt::format("missing field `{}`", shape.fields[i].name));
    }
  }
  return success();
}

Result<void> convert_array_record(Array& array, const RecordShape& shape,
                                  FieldConverter convert_field) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (i < array.size()) {
      KELVORA_TRY(convert_field(i, array[i]));
      continue;
    }
    if (!shape.fields[i].required) continue;
    return AppError::json(
        fmt::format("invalid length {}, expected {}", i, record_length_expecting(shape)));
  }
  if (array.size() > shape.fields.size()) {
    return AppError::json(
        fmt::format("invalid length {}, expected fewer elements in array", array.size()));
  }
  return success();
}

Result<void> convert_record(Value& value, const RecordShape& shape, FieldConverter convert_field) {
  if (value.is_object()) return convert_object_record(value.as_object(), shape, convert_field);
  if (value.is_array()) return convert_array_record(value.as_array(), shape, convert_field);
  return convert_invalid_type(value, record_expecting(shape));
}

Result<SecretText> take_text(Value& value) {
  if (!value.is_string()) return convert_invalid_type(value, "a string");
  return std::move(value.as_string());
}

namespace {

Result<std::uint64_t> convert_unsigned(const Value& value, std::uint64_t max,
                                       std::string_view what) {
  switch (value.type()) {
    case Value::Type::U64:
      if (value.as_u64() > max) {
        return AppError::json(invalid_value_message(found_u64(value.as_u64()), what));
      }
      return value.as_u64();
    case Value::Type::I64:
      return AppError::json(invalid_value_message(found_i64(value.as_i64()), what));
    default:
      return convert_invalid_type(value, what);
  }
}

}  // namespace

Result<std::uint8_t> convert_u8(const Value& value) {
  KELVORA_TRY_ASSIGN(const std::uint64_t v,
                     convert_unsigned(value, std::numeric_limits<std::uint8_t>::max(), "u8"));
  return static_cast<std::uint8_t>(v);
}

Result<std::uint32_t> convert_u32(const Value& value) {
  KELVORA_TRY_ASSIGN(const std::uint64_t v,
                     convert_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32"));
  return static_cast<std::uint32_t>(v);
}

Result<std::uint64_t> convert_u64(const Value& value) {
  return convert_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64");
}

Result<bool> convert_bool(const Value& value) {
  if (!value.is_bool()) return convert_invalid_type(value, "a boolean");
  return value.as_bool();
}

}  // namespace kelvora::json
