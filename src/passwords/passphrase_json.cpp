#include "passwords/passphrase_json.h"

#include <cstddef>

#include "core/json/convert.h"
#include "core/json/writer.h"

namespace kelvora::passwords {

namespace {

constexpr json::Field kFields[] = {
    {"wordCount"},
    {"separator"},
    {"capitalizeWords"},
    {"numberSuffix"},
};

Result<void> convert_field(PassphraseOptions& options, std::size_t field, json::Value& value) {
  switch (field) {
    case 0: {
      KELVORA_TRY_ASSIGN(options.word_count, json::convert_u64(value));
      return success();
    }
    case 1: {
      KELVORA_TRY_ASSIGN(options.separator, json::take_text(value));
      return success();
    }
    case 2: {
      KELVORA_TRY_ASSIGN(options.capitalize_words, json::convert_bool(value));
      return success();
    }
    default: {
      KELVORA_TRY_ASSIGN(options.number_suffix, json::convert_bool(value));
      return success();
    }
  }
}

}  // namespace

const json::RecordShape kPassphraseOptionsShape{"PassphraseOptions", kFields};

Result<PassphraseOptions> read_passphrase_options_object(json::Object& object) {
  PassphraseOptions options;
  KELVORA_TRY(json::convert_object_record(
      object, kPassphraseOptionsShape,
      [&](std::size_t field, json::Value& value) { return convert_field(options, field, value); }));
  return options;
}

Result<PassphraseOptions> read_passphrase_options_array(json::Array& array) {
  PassphraseOptions options;
  KELVORA_TRY(json::convert_array_record(
      array, kPassphraseOptionsShape,
      [&](std::size_t field, json::Value& value) { return convert_field(options, field, value); }));
  return options;
}

SecretText write_generated_passphrase(const GeneratedPassphrase& generated) {
  json::Writer writer;
  writer.reserve(2 * generated.passphrase.size() + 128);
  writer.begin_object();
  writer.key("passphrase");
  writer.string(generated.passphrase);
  writer.key("wordCount");
  writer.u64(generated.word_count);
  writer.key("wordListSize");
  writer.u64(generated.word_list_size);
  writer.key("entropyBits");
  writer.number(generated.entropy_bits);
  writer.end_object();
  return writer.take();
}

}  // namespace kelvora::passwords
