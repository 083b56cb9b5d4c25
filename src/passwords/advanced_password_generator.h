#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::passwords {

// The advanced generator's options, fields in their declaration (and array) order.
struct AdvancedPasswordOptions {
  std::uint64_t length = 0;
  bool uppercase = false;
  bool lowercase = false;
  bool numbers = false;
  bool symbols = false;
  bool exclude_ambiguous = false;
  bool require_every_enabled_class = false;
  SecretText custom_symbols;
  SecretText excluded_characters;
  bool avoid_repeated_consecutive = false;
};

enum class EntropyEstimate : std::uint8_t { ConservativeLowerBound, ExactUniformIndependent };

struct AdvancedPasswordResult {
  SecretText password;
  std::uint64_t pool_size = 0;
  double entropy_bits = 0.0;
  EntropyEstimate entropy_estimate = EntropyEstimate::ExactUniformIndependent;
};

// Look-alike characters removed by `excludeAmbiguous`.
inline constexpr std::string_view kAmbiguousCharacters = "B8G6S5Z2IOl10|`'\"";

inline constexpr std::size_t kMaxExcludedCharactersBytes = 128;
inline constexpr std::size_t kMaxCustomSymbolsBytes = 32;
inline constexpr std::string_view kExcludedCharactersLabel = "neįtraukiami simboliai";
inline constexpr std::string_view kCustomSymbolsLabel = "pasirinktiniai simboliai";
inline constexpr unsigned kMaxGenerationAttempts = 128;

// One chosen group after filtering (never empty), with its label for messages.
struct CharacterGroup {
  std::string characters;
  std::string_view label;
};

// The distinct bytes of a character-set field, first occurrences in order. Fails when the text
// is longer than `max_bytes` or not ASCII, then when any byte is a space, a control character
// or DEL; repeats are dropped silently.
Result<std::string> validate_character_set_field(std::string_view text, std::size_t max_bytes,
                                                 std::string_view label);

// The bytes of `set`, in order, that are not excluded (nor ambiguous, when asked).
std::string filter_character_group(std::string_view set, std::string_view excluded,
                                   bool exclude_ambiguous);

// When `flag` is set, filters `set` and appends it to `groups`; "Po filtravimo simbolių grupė
// „{label}“ liko tuščia" when nothing is left.
Result<void> add_character_group(bool flag, std::string_view set, std::string_view label,
                                 std::string_view excluded, const AdvancedPasswordOptions& options,
                                 std::vector<CharacterGroup>& groups);

AppError invalid_generated_ascii_error();

class RandomByteBuffer;
// Fisher-Yates from the last position down: for n from the length down to 2, swaps position
// n - 1 with a uniform j below n.
Result<void> shuffle_bytes(SecretText& bytes, RandomByteBuffer& buffer);

// The text of an estimate kind: "conservativeLowerBound" or "exactUniformIndependent".
std::string_view entropy_estimate_text(EntropyEstimate estimate);

// One password under the options' constraints, at most 128 attempts when neighbours must differ.
Result<AdvancedPasswordResult> generate_advanced_password(const AdvancedPasswordOptions& options,
                                                          RandomSource& random);

}  // namespace kelvora::passwords
