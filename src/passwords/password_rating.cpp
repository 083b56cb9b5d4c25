#include "passwords/password_rating.h"

#include <algorithm>

namespace kelvora::passwords {

namespace {

constexpr std::array<std::string_view, 8> kObviousSequences = {
    "0123456789", "1234567890", "9876543210", "abcdefghijklmnopqrstuvwxyz",
    "qwerty",     "asdf",       "password",   "slaptazodis",
};

bool is_lower(unsigned char c) {
  return c >= 'a' && c <= 'z';
}
bool is_upper(unsigned char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

int class_count(std::string_view password) {
  bool lower = false, upper = false, digit = false, other = false;
  for (const char ch : password) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_lower(c)) {
      lower = true;
    } else if (is_upper(c)) {
      upper = true;
    } else if (is_digit(c)) {
      digit = true;
    } else {
      other = true;
    }
  }
  return int{lower} + int{upper} + int{digit} + int{other};
}

// True when the text is its first u bytes written length/u times, for some unit u that divides
// the length (only divisors are tried).
bool is_repeated_unit(std::string_view text) {
  const std::size_t length = text.size();
  for (std::size_t unit = 1; unit <= length / 2; ++unit) {
    if (length % unit != 0) continue;
    bool periodic = true;
    for (std::size_t i = unit; i < length && periodic; ++i) periodic = text[i] == text[i - unit];
    if (periodic) return true;
  }
  return false;
}

// Lower-casing A-Z on the fly, as a search of the lowered copy would find (the sequences hold
// no upper-case letter), without making the copy.
bool contains_obvious_sequence(std::string_view password) {
  const auto lowered = [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : ch;
  };
  return std::any_of(kObviousSequences.begin(), kObviousSequences.end(), [&](std::string_view s) {
    if (s.size() > password.size()) return false;
    for (std::size_t at = 0; at + s.size() <= password.size(); ++at) {
      std::size_t n = 0;
      while (n < s.size() && lowered(password[at + n]) == s[n]) ++n;
      if (n == s.size()) return true;
    }
    return false;
  });
}

// The normalised form of `text` into `out`, which keeps its allocation; bytes it held beyond the
// new form are zeroed.
void normalize_into(SecretText& out, std::string_view text) {
  out.resize_for_overwrite(std::max(out.size(), text.size()));
  std::size_t n = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_lower(c) || is_digit(c)) {
      out.data()[n++] = ch;
    } else if (is_upper(c)) {
      out.data()[n++] = static_cast<char>(c - 'A' + 'a');
    }
  }
  out.resize_for_overwrite(n);
}

}  // namespace

bool ReasonList::contains(WeaknessReason reason) const {
  return std::find(begin(), end(), reason) != end();
}

std::string_view password_strength_text(PasswordStrength strength) {
  switch (strength) {
    case PasswordStrength::VeryWeak:
      return "veryWeak";
    case PasswordStrength::Weak:
      return "weak";
    case PasswordStrength::Reasonable:
      return "reasonable";
    case PasswordStrength::Strong:
      return "strong";
  }
  return "weak";
}

std::string_view weakness_reason_text(WeaknessReason reason) {
  constexpr std::array<std::string_view, 8> kTexts = {
      "veryShort",         "short",           "lowDiversity", "repeatedCharacters",
      "repeatedSubstring", "obviousSequence", "numericOnly",  "relatedToEntry",
  };
  return kTexts[static_cast<std::size_t>(reason)];
}

SecretText normalize_for_entry_match(std::string_view text) {
  // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so a byte walk keeps exactly
  // the ASCII letters and digits that a character walk would.
  SecretText normalized;
  normalize_into(normalized, text);
  return normalized;
}

bool PasswordRater::related_to_entry(std::string_view password, std::string_view title,
                                     std::string_view username) {
  normalize_into(password_, password);
  for (const std::string_view field : {title, username}) {
    normalize_into(field_, field);
    if (field_.size() < 3) continue;
    if (password_.view().find(field_.view()) != std::string_view::npos ||
        field_.view().find(password_.view()) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

PasswordRating rate_password(std::string_view password, std::string_view title,
                             std::string_view username) {
  PasswordRater rater;
  return rater.rate(password, title, username);
}

PasswordRating PasswordRater::rate(std::string_view password, std::string_view title,
                                   std::string_view username) {
  const std::size_t length = password.size();
  const int classes = class_count(password);
  PasswordRating rating;
  ReasonList& reasons = rating.reasons;

  if (length < 8) {
    reasons.push_back(WeaknessReason::VeryShort);
  } else if (length <= 11) {
    reasons.push_back(WeaknessReason::Short);
  }
  if (classes < 2) reasons.push_back(WeaknessReason::LowDiversity);
  if (length >= 3 && std::all_of(password.begin(), password.end(),
                                 [&](char c) { return c == password.front(); })) {
    reasons.push_back(WeaknessReason::RepeatedCharacters);
  }
  if (is_repeated_unit(password)) reasons.push_back(WeaknessReason::RepeatedSubstring);
  if (contains_obvious_sequence(password)) reasons.push_back(WeaknessReason::ObviousSequence);
  if (std::all_of(password.begin(), password.end(),
                  [](char c) { return is_digit(static_cast<unsigned char>(c)); })) {
    reasons.push_back(WeaknessReason::NumericOnly);
  }
  if (related_to_entry(password, title, username)) {
    reasons.push_back(WeaknessReason::RelatedToEntry);
  }

  constexpr WeaknessReason kDecisive[] = {
      WeaknessReason::VeryShort, WeaknessReason::RepeatedCharacters,
      WeaknessReason::ObviousSequence, WeaknessReason::NumericOnly, WeaknessReason::RelatedToEntry};
  if (std::any_of(std::begin(kDecisive), std::end(kDecisive),
                  [&](WeaknessReason r) { return reasons.contains(r); })) {
    rating.strength = PasswordStrength::VeryWeak;
  } else if (!reasons.empty()) {
    rating.strength = reasons.size() >= 3 ? PasswordStrength::VeryWeak : PasswordStrength::Weak;
  } else if (length >= 18 && classes == 4) {
    rating.strength = PasswordStrength::Strong;
  } else if (length >= 14 && classes >= 3) {
    rating.strength = PasswordStrength::Reasonable;
  } else {
    rating.strength = PasswordStrength::Weak;
  }
  return rating;
}

}  // namespace kelvora::passwords
