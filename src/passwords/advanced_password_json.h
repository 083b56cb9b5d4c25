#pragma once

#include "core/json/record_reader.h"
#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "passwords/advanced_password_generator.h"

namespace kelvora::passwords {

// "struct AdvancedPasswordOptions" / "... with 10 elements".
extern const json::RecordShape kAdvancedPasswordOptionsShape;

// The options from a parsed argument: all ten keys required (others ignored), or an array of
// exactly ten values in field order. The two texts are moved out of the tree.
Result<AdvancedPasswordOptions> read_advanced_password_options_object(json::Object& object);
Result<AdvancedPasswordOptions> read_advanced_password_options_array(json::Array& array);

// {"password","poolSize","entropyBits","entropyEstimate"}.
SecretText write_advanced_password_result(const AdvancedPasswordResult& result);

}  // namespace kelvora::passwords
