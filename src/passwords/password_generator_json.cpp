#include "passwords/password_generator_json.h"

#include <cstddef>

#include "core/json/convert.h"
#include "core/json/writer.h"

namespace kelvora::passwords {

namespace {

constexpr json::Field kFields[] = {
    {"length"}, {"uppercase"}, {"lowercase"}, {"numbers"}, {"symbols"},
};

Result<void> convert_field(PasswordGeneratorOptions& options, std::size_t field,
                           json::Value& value) {
  if (field == 0) {
    KELVORA_TRY_ASSIGN(options.length, json::convert_u64(value));
    return success();
  }
  KELVORA_TRY_ASSIGN(const bool flag, json::convert_bool(value));
  switch (field) {
    case 1:
      options.uppercase = flag;
      break;
    case 2:
      options.lowercase = flag;
      break;
    case 3:
      options.numbers = flag;
      break;
    default:
      options.symbols = flag;
      break;
  }
  return success();
}

void write_info_members(json::Writer& writer, const PasswordGeneratorInfo& info) {
  writer.key("poolSize");
  writer.u64(info.pool_size);
  writer.key("bitsPerCharacter");
  writer.number(info.bits_per_character);
  writer.key("entropyBits");
  writer.number(info.entropy_bits);
  writer.key("lengthFor128Bits");
  writer.u64(info.length_for_128_bits);
  writer.key("lengthFor192Bits");
  writer.u64(info.length_for_192_bits);
  writer.key("lengthFor256Bits");
  writer.u64(info.length_for_256_bits);
}

}  // namespace

const json::RecordShape kPasswordGeneratorOptionsShape{"PasswordGeneratorOptions", kFields};

Result<PasswordGeneratorOptions> read_password_generator_options_object(json::Object& object) {
  PasswordGeneratorOptions options;
  KELVORA_TRY(json::convert_object_record(
      object, kPasswordGeneratorOptionsShape,
      [&](std::size_t field, json::Value& value) { return convert_field(options, field, value); }));
  return options;
}

Result<PasswordGeneratorOptions> read_password_generator_options_array(json::Array& array) {
  PasswordGeneratorOptions options;
  KELVORA_TRY(json::convert_array_record(
      array, kPasswordGeneratorOptionsShape,
      [&](std::size_t field, json::Value& value) { return convert_field(options, field, value); }));
  return options;
}

SecretText write_generated_password(const GeneratedPassword& generated) {
  json::Writer writer;
  // The password and six figures; room up front so the secret text is never regrown.
  writer.reserve(generated.password.size() + 256);
  writer.begin_object();
  writer.key("password");
  writer.string(generated.password);
  write_info_members(writer, generated.info);
  writer.end_object();
  return writer.take();
}

SecretText write_password_generator_info(const PasswordGeneratorInfo& info) {
  json::Writer writer;
  writer.begin_object();
  write_info_members(writer, info);
  writer.end_object();
  return writer.take();
}

}  // namespace kelvora::passwords
