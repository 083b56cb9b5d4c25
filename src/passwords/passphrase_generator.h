#pragma once

#include <cstdint>

#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::passwords {

// The passphrase generator's options, fields in their declaration (and array) order.
struct PassphraseOptions {
  std::uint64_t word_count = 0;
  SecretText separator;
  bool capitalize_words = false;
  bool number_suffix = false;
};

struct GeneratedPassphrase {
  SecretText passphrase;
  std::uint64_t word_count = 0;
  std::uint64_t word_list_size = 0;
  double entropy_bits = 0.0;
};

inline constexpr std::uint64_t kMinPassphraseWords = 6;
inline constexpr std::uint64_t kMaxPassphraseWords = 12;
inline constexpr std::size_t kMaxSeparatorBytes = 3;
inline constexpr std::size_t kMaxPassphraseBytes = 256;

// Word `index` (0..1023) of the list written into `out` (cleared first), the first letter
// capitalised when asked.
void passphrase_word(std::uint32_t index, bool capitalize, SecretText& out);

// wordCount compound words joined by the separator, with an optional two-digit suffix.
Result<GeneratedPassphrase> generate_passphrase(const PassphraseOptions& options,
                                                RandomSource& random);

}  // namespace kelvora::passwords
