#pragma once

#include <cstdint>
#include <string>

#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::passwords {

// The basic generator's options, fields in their declaration (and array) order.
struct PasswordGeneratorOptions {
  std::uint64_t length = 0;
  bool uppercase = false;
  bool lowercase = false;
  bool numbers = false;
  bool symbols = false;
};

// The entropy figures of one choice of sets and length.
struct PasswordGeneratorInfo {
  std::uint64_t pool_size = 0;
  double bits_per_character = 0.0;
  double entropy_bits = 0.0;
  std::uint64_t length_for_128_bits = 0;
  std::uint64_t length_for_192_bits = 0;
  std::uint64_t length_for_256_bits = 0;

  bool operator==(const PasswordGeneratorInfo&) const = default;
};

struct GeneratedPassword {
  SecretText password;
  PasswordGeneratorInfo info;
};

// The chosen sets appended in the order upper, lower, digits, symbols (at most 70 bytes).
// "Pasirinkite bent vieną simbolių grupę" when no set is chosen.
Result<std::string> build_character_pool(const PasswordGeneratorOptions& options);

// The figures, after the length check (8..256) and the pool.
Result<PasswordGeneratorInfo> compute_generator_info(const PasswordGeneratorOptions& options);

// A fresh password: every position an independent uniform pick from the pool.
Result<GeneratedPassword> generate_password(const PasswordGeneratorOptions& options,
                                            RandomSource& random);

// The figures alone; draws no randomness.
Result<PasswordGeneratorInfo> password_generator_info(const PasswordGeneratorOptions& options);

// Fewest characters of `bits_per_character` each for `target_bits`: the ceiling converted with
// saturation (negative or not-a-number gives 0, too large the largest u64).
std::uint64_t length_for_target(double target_bits, double bits_per_character);

}  // namespace kelvora::passwords
