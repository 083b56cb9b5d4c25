#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

#include "core/app_error.h"
#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/uuid.h"
#include "shell/command.h"

namespace kelvora::shell {

// Argument readers for command bodies. Each looks `key` up in the payload and converts its
// value; a failure is the whole text the call is rejected with, naming `context.command` and
// the key: the missing-key text when the payload is not an object or lacks the key, else the
// invalid-argument text followed by the reader's own message. No JSON type is coerced.
// Call them in the order of the command's keys; return the first failure at once.

// A JSON string; the text is moved out of the payload.
Result<SecretText> read_text_arg(const CommandContext& context, json::Value& payload,
                                 std::string_view key);
// A JSON string that the UUID parser accepts; any other JSON type is refused as
// "invalid type: {found}, expected a formatted UUID string".
Result<Uuid> read_uuid_arg(const CommandContext& context, const json::Value& payload,
                           std::string_view key);
// JSON true or false.
Result<bool> read_bool_arg(const CommandContext& context, const json::Value& payload,
                           std::string_view key);

// The value under `key`, or the missing-key failure.
Result<json::Value*> find_argument(const CommandContext& context, json::Value& payload,
                                   std::string_view key);
// The invalid-argument failure for `key`, followed by the text of the reader's error.
AppError invalid_argument(const CommandContext& context, std::string_view key,
                          const AppError& reader_error);
// The invalid-argument failure "invalid type: {found}, expected {expected}" for `found`.
AppError invalid_argument_type(const CommandContext& context, std::string_view key,
                               const json::Value& found, std::string_view expected);

// A record argument: a JSON object is read by `from_object` (fields by key), a JSON array by
// `from_array` (fields by position), anything else is refused as an invalid type with
// `expected` (such as "struct EntryInput"). The readers take json::Object& and json::Array&
// (they may move strings out) and return Result<Record>; their errors are wrapped into the
// invalid-argument text. Example:
//   return read_record_arg(context, payload, "input", "struct EntryInput",
//                          entry_input_from_object, entry_input_from_array);
template <class FromObject, class FromArray>
auto read_record_arg(const CommandContext& context, json::Value& payload, std::string_view key,
                     std::string_view expected, FromObject&& from_object, FromArray&& from_array)
    -> std::invoke_result_t<FromObject&, json::Object&> {
  using RecordResult = std::invoke_result_t<FromObject&, json::Object&>;
  static_assert(std::is_same_v<RecordResult, std::invoke_result_t<FromArray&, json::Array&>>);
  auto found = find_argument(context, payload, key);
  if (!found.ok()) return std::move(found).error();
  json::Value& value = *found.value();
  if (value.is_object()) {
    RecordResult record = from_object(value.as_object());
    if (!record.ok()) return invalid_argument(context, key, record.error());
    return record;
  }
  if (value.is_array()) {
    RecordResult record = from_array(value.as_array());
    if (!record.ok()) return invalid_argument(context, key, record.error());
    return record;
  }
  return invalid_argument_type(context, key, value, expected);
}

}  // namespace kelvora::shell
