#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/secret_buffer.h"

namespace kelvora::passwords {

enum class PasswordStrength : std::uint8_t { VeryWeak, Weak, Reasonable, Strong };

// The reasons a password is rated down, in the order they are tested.
enum class WeaknessReason : std::uint8_t {
  VeryShort,
  Short,
  LowDiversity,
  RepeatedCharacters,
  RepeatedSubstring,
  ObviousSequence,
  NumericOnly,
  RelatedToEntry,
};

// The reasons found, in test order (each at most once; at most seven can hold together).
class ReasonList {
 public:
  void push_back(WeaknessReason reason) { items_[count_++] = reason; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const WeaknessReason* begin() const { return items_.data(); }
  const WeaknessReason* end() const { return items_.data() + count_; }
  WeaknessReason operator[](std::size_t i) const { return items_[i]; }
  bool contains(WeaknessReason reason) const;

 private:
  std::array<WeaknessReason, 8> items_{};
  std::uint8_t count_ = 0;
};

struct PasswordRating {
  PasswordStrength strength = PasswordStrength::Weak;
  ReasonList reasons;
};

// "veryWeak", "weak", "reasonable", "strong".
std::string_view password_strength_text(PasswordStrength strength);
// "veryShort", "short", ... "relatedToEntry".
std::string_view weakness_reason_text(WeaknessReason reason);

// Rates one password; lengths and tests count UTF-8 bytes. Every copy derived from the password
// or the entry's texts is wiped before it is released.
PasswordRating rate_password(std::string_view password, std::string_view title,
                             std::string_view username);

// Rates passwords one after another as rate_password does, normalising the texts into buffers
// kept from one rating to the next, so rating many allocates only while the buffers grow. Between
// ratings the buffers hold the last texts' normalised forms (nothing beyond them); they are wiped
// when the rater goes.
class PasswordRater {
 public:
  PasswordRating rate(std::string_view password, std::string_view title, std::string_view username);

 private:
  bool related_to_entry(std::string_view password, std::string_view title,
                        std::string_view username);

  SecretText password_;
  SecretText field_;
};

// The ASCII letters and digits of the text, in order, lower-cased; everything else dropped.
SecretText normalize_for_entry_match(std::string_view text);

}  // namespace kelvora::passwords
