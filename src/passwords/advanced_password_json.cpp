#include "passwords/advanced_password_json.h"

#include <cstddef>

#include "core/json/convert.h"
#include "core/json/writer.h"

namespace kelvora::passwords {

namespace {

constexpr json::Field kFields[] = {
    {"length"},
    {"uppercase"},
    {"lowercase"},
    {"numbers"},
    {"symbols"},
    {"excludeAmbiguous"},
    {"requireEveryEnabledClass"},
    {"customSymbols"},
    {"excludedCharacters"},
    {"avoidRepeatedConsecutive"},
};

Result<void> convert_field(AdvancedPasswordOptions& options, std::size_t field,
                           json::Value& value) {
  switch (field) {
    case 0: {
      KELVORA_TRY_ASSIGN(options.length, json::convert_u64(value));
      return success();
    }
    case 7: {
      KELVORA_TRY_ASSIGN(options.custom_symbols, json::take_text(value));
      return success();
    }
    case 8: {
      KELVORA_TRY_ASSIGN(options.excluded_characters, json::take_text(value));
      return success();
    }
    default:
      break;
  }
  KELVORA_TRY_ASSIGN(const bool flag, json::convert_bool(value));
  bool* const flags[] = {nullptr,
                         &options.uppercase,
                         &options.lowercase,
                         &options.numbers,
                         &options.symbols,
                         &options.exclude_ambiguous,
                         &options.require_every_enabled_class,
                         nullptr,
                         nullptr,
                         &options.avoid_repeated_consecutive};
  *flags[field] = flag;
  return success();
}

}  // namespace

const json::RecordShape kAdvancedPasswordOptionsShape{"AdvancedPasswordOptions", kFields};

Result<AdvancedPasswordOptions> read_advanced_password_options_object(json::Object& object) {
  AdvancedPasswordOptions options;
  KELVORA_TRY(json::convert_object_record(
      object, kAdvancedPasswordOptionsShape,
      [&](std::size_t field, json::Value& value) { return convert_field(options, field, value); }));
  return options;
}

Result<AdvancedPasswordOptions> read_advanced_password_options_array(json::Array& array) {
  AdvancedPasswordOptions options;
  KELVORA_TRY(json::convert_array_record(
      array, kAdvancedPasswordOptionsShape,
      [&](std::size_t field, json::Value& value) { return convert_field(options, field, value); }));
  return options;
}

SecretText write_advanced_password_result(const AdvancedPasswordResult& result) {
  json::Writer writer;
  // Custom symbols may need escapes ('"', '\'): at most two bytes per password byte.
  writer.reserve(2 * result.password.size() + 128);
  writer.begin_object();
  writer.key("password");
  writer.string(result.password);
  writer.key("poolSize");
  writer.u64(result.pool_size);
  writer.key("entropyBits");
  writer.number(result.entropy_bits);
  writer.key("entropyEstimate");
  writer.string(entropy_estimate_text(result.entropy_estimate));
  writer.end_object();
  return writer.take();
}

}  // namespace kelvora::passwords
