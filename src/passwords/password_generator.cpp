#include "passwords/password_generator.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "passwords/character_sets.h"
#include "passwords/random_byte_buffer.h"

namespace kelvora::passwords {

namespace {

constexpr std::array<double, 3> kTargetBits = {128.0, 192.0, 256.0};

}  // namespace

std::uint64_t length_for_target(double target_bits, double bits_per_character) {
  const double length = std::ceil(target_bits / bits_per_character);
  if (std::isnan(length) || length <= 0.0) return 0;
  // 2^64 is the first double above every u64.
  if (length >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(length);
}

Result<std::string> build_character_pool(const PasswordGeneratorOptions& options) {
  std::string pool;
  pool.reserve(kMaxPoolSize);
  if (options.uppercase) pool.append(kUppercaseCharacters);
  if (options.lowercase) pool.append(kLowercaseCharacters);
  if (options.numbers) pool.append(kDigitCharacters);
  if (options.symbols) pool.append(kDefaultSymbolCharacters);
  if (pool.empty()) return AppError::message("Pasirinkite bent vieną simbolių grupę");

  std::array<bool, 256> seen{};
  for (const char c : pool) {
    const auto byte = static_cast<unsigned char>(c);
    if (seen[byte]) {
      return AppError::message(
          fmt::format("Slaptažodžių generatoriaus grupėje „{}“ yra pasikartojantis simbolis",
                      "bendras simbolių rinkinys"));
    }
    seen[byte] = true;
  }
  return pool;
}

Result<PasswordGeneratorInfo> compute_generator_info(const PasswordGeneratorOptions& options) {
  if (options.length < kMinPasswordLength || options.length > kMaxPasswordLength) {
    return AppError::message(fmt::format("Slaptažodžio ilgis turi būti nuo {} iki {} simbolių",
                                         kMinPasswordLength, kMaxPasswordLength));
  }
  KELVORA_TRY_ASSIGN(const std::string pool, build_character_pool(options));

  PasswordGeneratorInfo info;
  info.pool_size = pool.size();
  info.bits_per_character = std::log2(static_cast<double>(pool.size()));

  std::array<std::uint64_t, 3> lengths{};
  for (std::size_t i = 0; i < kTargetBits.size(); ++i) {
    lengths[i] = length_for_target(kTargetBits[i], info.bits_per_character);
    if (lengths[i] > kMaxPasswordLength) {
      return AppError::message(
          fmt::format("{} bitų tikslui reikia {} simbolių, daugiau nei leidžiama",
                      static_cast<std::uint64_t>(kTargetBits[i]), lengths[i]));
    }
  }
  info.length_for_128_bits = lengths[0];
  info.length_for_192_bits = lengths[1];
  info.length_for_256_bits = lengths[2];
  info.entropy_bits = static_cast<double>(options.length) * info.bits_per_character;
  return info;
}

Result<GeneratedPassword> generate_password(const PasswordGeneratorOptions& options,
                                            RandomSource& random) {
  KELVORA_TRY_ASSIGN(const PasswordGeneratorInfo info, compute_generator_info(options));
  KELVORA_TRY_ASSIGN(const std::string pool, build_character_pool(options));

  RandomByteBuffer buffer(random);
  SecretText password;
  password.reserve(static_cast<std::size_t>(options.length));
  for (std::uint64_t i = 0; i < options.length; ++i) {
    // On failure the partial password is wiped by its destructor, the buffer by its own.
    KELVORA_TRY_ASSIGN(const std::size_t index, buffer.random_byte_index_below(pool.size()));
    password.push_back(pool[index]);
  }
  return GeneratedPassword{std::move(password), info};
}

Result<PasswordGeneratorInfo> password_generator_info(const PasswordGeneratorOptions& options) {
  return compute_generator_info(options);
}

}  // namespace kelvora::passwords
