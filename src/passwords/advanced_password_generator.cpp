#include "passwords/advanced_password_generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "passwords/character_sets.h"
#include "passwords/random_byte_buffer.h"

namespace kelvora::passwords {

namespace {

bool is_ascii_letter_or_digit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool has_equal_neighbours(const SecretText& candidate) {
  for (std::size_t i = 1; i < candidate.size(); ++i) {
    if (candidate[i] == candidate[i - 1]) return true;
  }
  return false;
}

// The groups of the options, in the order upper, lower, digits, symbols.
Result<std::vector<CharacterGroup>> build_groups(const AdvancedPasswordOptions& options,
                                                 std::string_view excluded) {
  std::vector<CharacterGroup> groups;
  groups.reserve(4);
  KELVORA_TRY(add_character_group(options.uppercase, kUppercaseCharacters, kUppercaseLabel,
                                  excluded, options, groups));
  KELVORA_TRY(add_character_group(options.lowercase, kLowercaseCharacters, kLowercaseLabel,
                                  excluded, options, groups));
  KELVORA_TRY(add_character_group(options.numbers, kDigitCharacters, kDigitLabel, excluded, options,
                                  groups));
  if (options.symbols) {
    if (!options.custom_symbols.empty()) {
      KELVORA_TRY_ASSIGN(const std::string custom,
                         validate_character_set_field(options.custom_symbols.view(),
                                                      kMaxCustomSymbolsBytes, kCustomSymbolsLabel));
      if (custom.size() < options.custom_symbols.size()) {
        return AppError::message("Pasirinktinių simbolių rinkinyje negali būti pasikartojimų");
      }
      if (std::any_of(custom.begin(), custom.end(), [](char c) {
            return is_ascii_letter_or_digit(static_cast<unsigned char>(c));
          })) {
        return AppError::message(
            "Pasirinktiniame simbolių rinkinyje leidžiami tik ASCII skyrybos simboliai");
      }
      KELVORA_TRY(
          add_character_group(true, custom, kCustomSymbolsLabel, excluded, options, groups));
    } else {
      KELVORA_TRY(add_character_group(true, kDefaultSymbolCharacters, kSymbolLabel, excluded,
                                      options, groups));
    }
  }
  return groups;
}

// One candidate: the required picks, the fill from the pool, then a Fisher-Yates shuffle from
// the last position down.
Result<SecretText> draw_candidate(const AdvancedPasswordOptions& options,
                                  const std::vector<CharacterGroup>& groups, std::string_view pool,
                                  RandomByteBuffer& buffer) {
  const auto length = static_cast<std::size_t>(options.length);
  SecretText candidate;
  candidate.reserve(length);
  if (options.require_every_enabled_class) {
    for (const CharacterGroup& group : groups) {
      KELVORA_TRY_ASSIGN(const std::size_t index,
                         buffer.random_byte_index_below(group.characters.size()));
      candidate.push_back(group.characters[index]);
    }
  }
  while (candidate.size() < length) {
    KELVORA_TRY_ASSIGN(const std::size_t index, buffer.random_byte_index_below(pool.size()));
    candidate.push_back(pool[index]);
  }
  KELVORA_TRY(shuffle_bytes(candidate, buffer));
  return candidate;
}

}  // namespace

Result<std::string> validate_character_set_field(std::string_view text, std::size_t max_bytes,
                                                 std::string_view label) {
  const bool non_ascii = std::any_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 128; });
  if (text.size() > max_bytes || non_ascii) {
    return AppError::message(
        fmt::format("Laukas „{}“ turi būti ASCII ir ne ilgesnis kaip {} baitų", label, max_bytes));
  }
  std::string distinct;
  distinct.reserve(text.size());
  std::array<bool, 256> seen{};
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte == 127) {
      return AppError::message(
          fmt::format("Lauke „{}“ negali būti tarpų ar valdymo simbolių", label));
    }
    if (!seen[byte]) {
      seen[byte] = true;
      distinct.push_back(c);
    }
  }
  return distinct;
}

std::string filter_character_group(std::string_view set, std::string_view excluded,
                                   bool exclude_ambiguous) {
  std::string kept;
  kept.reserve(set.size());
  for (const char c : set) {
    if (excluded.find(c) != std::string_view::npos) continue;
    if (exclude_ambiguous && kAmbiguousCharacters.find(c) != std::string_view::npos) continue;
    kept.push_back(c);
  }
  return kept;
}

Result<void> add_character_group(bool flag, std::string_view set, std::string_view label,
                                 std::string_view excluded, const AdvancedPasswordOptions& options,
                                 std::vector<CharacterGroup>& groups) {
  if (!flag) return success();
  std::string kept = filter_character_group(set, excluded, options.exclude_ambiguous);
  if (kept.empty()) {
    return AppError::message(fmt::format("Po filtravimo simbolių grupė „{}“ liko tuščia", label));
  }
  groups.push_back(CharacterGroup{std::move(kept), label});
  return success();
}

Result<void> shuffle_bytes(SecretText& bytes, RandomByteBuffer& buffer) {
  for (std::size_t n = bytes.size(); n >= 2; --n) {
    KELVORA_TRY_ASSIGN(const std::size_t j, buffer.random_byte_index_below(n));
    std::swap(bytes.data()[n - 1], bytes.data()[j]);
  }
  return success();
}

AppError invalid_generated_ascii_error() {
  return AppError::message("Generatorius sukūrė netinkamą ASCII");
}

std::string_view entropy_estimate_text(EntropyEstimate estimate) {
  return estimate == EntropyEstimate::ConservativeLowerBound ? "conservativeLowerBound"
                                                             : "exactUniformIndependent";
}

Result<AdvancedPasswordResult> generate_advanced_password(const AdvancedPasswordOptions& options,
                                                          RandomSource& random) {
  if (options.length < kMinPasswordLength || options.length > kMaxPasswordLength) {
    return AppError::message(fmt::format("Slaptažodžio ilgis turi būti nuo {} iki {} simbolių",
                                         kMinPasswordLength, kMaxPasswordLength));
  }
  KELVORA_TRY_ASSIGN(
      const std::string excluded,
      validate_character_set_field(options.excluded_characters.view(), kMaxExcludedCharactersBytes,
                                   kExcludedCharactersLabel));
  KELVORA_TRY_ASSIGN(const std::vector<CharacterGroup> groups, build_groups(options, excluded));
  if (groups.empty()) return AppError::message("Pasirinkite bent vieną simbolių grupę");
  if (options.require_every_enabled_class && options.length < groups.size()) {
    return AppError::message("Slaptažodis per trumpas visoms pasirinktoms simbolių grupėms");
  }

  std::string pool;
  pool.reserve(kMaxPoolSize + kMaxCustomSymbolsBytes);
  std::array<bool, 256> seen{};
  for (const CharacterGroup& group : groups) {
    for (const char c : group.characters) {
      const auto byte = static_cast<unsigned char>(c);
      if (!seen[byte]) {
        seen[byte] = true;
        pool.push_back(c);
      }
    }
  }
  if (pool.empty()) return AppError::message("Galutinis simbolių rinkinys tuščias");
  if (options.avoid_repeated_consecutive && pool.size() == 1 && options.length >= 2) {
    return AppError::message("Negalima išvengti pasikartojimų naudojant vieną simbolį");
  }

  const std::size_t choices =
      options.avoid_repeated_consecutive && pool.size() > 1 ? pool.size() - 1 : pool.size();
  const std::uint64_t required = options.require_every_enabled_class ? groups.size() : 0;
  const std::uint64_t free_positions = options.length > required ? options.length - required : 0;
  const double entropy_bits =
      std::log2(static_cast<double>(choices)) * static_cast<double>(free_positions);

  RandomByteBuffer buffer(random);
  SecretText password;
  for (unsigned attempt = 0; attempt < kMaxGenerationAttempts; ++attempt) {
    KELVORA_TRY_ASSIGN(SecretText candidate, draw_candidate(options, groups, pool, buffer));
    if (options.avoid_repeated_consecutive && has_equal_neighbours(candidate)) {
      candidate.wipe();  // zeroes the whole capacity before the memory goes back
      continue;
    }
    password = std::move(candidate);
    break;
  }
  if (password.empty()) {
    return AppError::message("Nepavyko sukurti slaptažodžio pagal pasirinktus apribojimus");
  }
  if (std::any_of(password.view().begin(), password.view().end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 128; })) {
    return invalid_generated_ascii_error();
  }

  AdvancedPasswordResult result;
  result.password = std::move(password);
  result.pool_size = pool.size();
  result.entropy_bits = entropy_bits;
  result.entropy_estimate =
      options.require_every_enabled_class || options.avoid_repeated_consecutive
          ? EntropyEstimate::ConservativeLowerBound
          : EntropyEstimate::ExactUniformIndependent;
  return result;
}

}  // namespace kelvora::passwords
