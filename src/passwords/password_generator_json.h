#pragma once

#include "core/json/record_reader.h"
#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "passwords/password_generator.h"

namespace kelvora::passwords {

// "struct PasswordGeneratorOptions" / "... with 5 elements".
extern const json::RecordShape kPasswordGeneratorOptionsShape;

// The options from a parsed argument: all five keys required (others ignored), or an array of
// exactly five values in field order. `length` is a u64, the flags booleans; null is refused.
Result<PasswordGeneratorOptions> read_password_generator_options_object(json::Object& object);
Result<PasswordGeneratorOptions> read_password_generator_options_array(json::Array& array);

// {"password",...,"lengthFor256Bits"} and {"poolSize",...,"lengthFor256Bits"}, in field order.
SecretText write_generated_password(const GeneratedPassword& generated);
SecretText write_password_generator_info(const PasswordGeneratorInfo& info);

}  // namespace kelvora::passwords
