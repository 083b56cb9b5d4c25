#include "shell/argument_readers.h"

#include "core/json/convert.h"
#include "shell/dispatcher_texts.h"

namespace kelvora::shell {

Result<json::Value*> find_argument(const CommandContext& context, json::Value& payload,
                                   std::string_view key) {
  json::Value* value = payload.is_object() ? payload.as_object().find(key) : nullptr;
  if (value == nullptr) return AppError::message(missing_argument_text(context.command, key));
  return value;
}

namespace {

Result<const json::Value*> find_argument(const CommandContext& context, const json::Value& payload,
                                         std::string_view key) {
  const json::Value* value = payload.find(key);
  if (value == nullptr) return AppError::message(missing_argument_text(context.command, key));
  return value;
}

}  // namespace

AppError invalid_argument(const CommandContext& context, std::string_view key,
                          const AppError& reader_error) {
  return AppError::message(invalid_argument_text(context.command, key, error_text(reader_error)));
}

AppError invalid_argument_type(const CommandContext& context, std::string_view key,
                               const json::Value& found, std::string_view expected) {
  return invalid_argument(context, key, json::convert_invalid_type(found, expected));
}

Result<SecretText> read_text_arg(const CommandContext& context, json::Value& payload,
                                 std::string_view key) {
  KELVORA_TRY_ASSIGN(json::Value * value, find_argument(context, payload, key));
  Result<SecretText> text = json::take_text(*value);
  if (!text.ok()) return invalid_argument(context, key, text.error());
  return text;
}

Result<Uuid> read_uuid_arg(const CommandContext& context, const json::Value& payload,
                           std::string_view key) {
  KELVORA_TRY_ASSIGN(const json::Value* value, find_argument(context, payload, key));
  Result<Uuid> uuid = json::convert_uuid_with(*value, parse_uuid);
  if (!uuid.ok()) return invalid_argument(context, key, uuid.error());
  return uuid;
}

Result<bool> read_bool_arg(const CommandContext& context, const json::Value& payload,
                           std::string_view key) {
  KELVORA_TRY_ASSIGN(const json::Value* value, find_argument(context, payload, key));
  Result<bool> flag = json::convert_bool(*value);
  if (!flag.ok()) return invalid_argument(context, key, flag.error());
  return flag;
}

}  // namespace kelvora::shell
