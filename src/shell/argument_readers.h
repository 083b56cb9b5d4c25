#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

#include "core/app_error.h"
#include "core/json/convert.h"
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

// A record argument read by one converter of the whole value (a callable taking json::Value&
// and returning Result<Record>, such as one built on json::convert_record, which reads a JSON
// object by key, a JSON array by position, and refuses any other type); its error is wrapped
// into the invalid-argument text. Example:
//   return read_converted_arg(context, payload, "input", entry_input_from_value);
template <class Convert>
auto read_converted_arg(const CommandContext& context, json::Value& payload, std::string_view key,
                        Convert&& convert) -> std::invoke_result_t<Convert&, json::Value&> {
  auto found = find_argument(context, payload, key);
  if (!found.ok()) return std::move(found).error();
  auto record = convert(*found.value());
  if (!record.ok()) return invalid_argument(context, key, record.error());
  return record;
}

// The same with the two forms read by separate converters: a JSON object by `from_object`
// (taking json::Object&, fields by key), a JSON array by `from_array` (taking json::Array&, fields
// by position); any other type is refused as "invalid type: {found}, expected {expected}" (such
// as "struct EntryInput").
template <class FromObject, class FromArray>
auto read_record_arg(const CommandContext& context, json::Value& payload, std::string_view key,
                     std::string_view expected, FromObject&& from_object, FromArray&& from_array)
    -> std::invoke_result_t<FromObject&, json::Object&> {
  using RecordResult = std::invoke_result_t<FromObject&, json::Object&>;
  static_assert(std::is_same_v<RecordResult, std::invoke_result_t<FromArray&, json::Array&>>);
  return read_converted_arg(context, payload, key, [&](json::Value& value) -> RecordResult {
    if (value.is_object()) return from_object(value.as_object());
    if (value.is_array()) return from_array(value.as_array());
    return json::convert_invalid_type(value, expected);
  });
}

}  // namespace kelvora::shell
