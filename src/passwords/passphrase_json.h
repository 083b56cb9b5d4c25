#pragma once

#include "core/json/record_reader.h"
#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "passwords/passphrase_generator.h"

namespace kelvora::passwords {

// "struct PassphraseOptions" / "... with 4 elements".
extern const json::RecordShape kPassphraseOptionsShape;

// The options from a parsed argument: all four keys required (others ignored), or an array of
// exactly four values in field order. The separator is moved out of the tree.
Result<PassphraseOptions> read_passphrase_options_object(json::Object& object);
Result<PassphraseOptions> read_passphrase_options_array(json::Array& array);

// {"passphrase","wordCount","wordListSize","entropyBits"}.
SecretText write_generated_passphrase(const GeneratedPassphrase& generated);

}  // namespace kelvora::passwords
