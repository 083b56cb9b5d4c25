#include "core/uuid.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/hex_digit.h"

namespace kelvora {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kGroupLengths[5] = {8, 4, 4, 4, 12};

AppError uuid_error(std::string_view reason) {
  return AppError::message(fmt::format("UUID parsing failed: {}", reason));
}

// The whole UTF-8 character starting at `pos`, or U+FFFD when the bytes there are not one.
std::string character_at(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  if (length == 0 || pos + length > text.size()) return "\xEF\xBF\xBD";
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return "\xEF\xBF\xBD";
  }
  return std::string(text.substr(pos, length));
}

// Where the 32 digits stand in the plain and in the hyphenated form (8-4-4-4-12 groups).
constexpr std::array<std::uint8_t, 32> kPlainDigitAt = [] {
  std::array<std::uint8_t, 32> at{};
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = static_cast<std::uint8_t>(i);
  return at;
}();
constexpr std::array<std::uint8_t, 32> kHyphenatedDigitAt = [] {
  std::array<std::uint8_t, 32> at{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    if (i != 8 && i != 13 && i != 18 && i != 23) at[count++] = static_cast<std::uint8_t>(i);
  }
  return at;
}();

// Decodes the 32 hex digits at the places `At` of `text`, read where they stand (no copy). The
// places are constants, so each digit is one load at a fixed offset.
template <std::array<std::uint8_t, 32> At>
std::optional<Uuid> decode_at(const char* text) {
  Uuid id;
  int bad = 0;  // one check at the end: no branch per digit
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = hex_digit_value(text[At[2 * i]]);
    const int low = hex_digit_value(text[At[2 * i + 1]]);
    bad |= high | low;
    id.bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
  }
  if (bad < 0) return std::nullopt;
  return id;
}

// Exactly 32 hex digits.
std::optional<Uuid> decode_digits(std::string_view digits) {
  if (digits.size() != 32) return std::nullopt;
  return decode_at<kPlainDigitAt>(digits.data());
}

// The hyphenated form: five groups of 8-4-4-4-12 digits (a hyphen in a digit's place is no
// hex digit, so it fails there).
std::optional<Uuid> decode_hyphenated(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  return decode_at<kHyphenatedDigitAt>(text.data());
}

// Explains why `text` is no identifier in any accepted form.
AppError explain_failure(std::string_view text) {
  std::string_view body = text;
  std::size_t offset = 0;
  bool stripped = false;
  if (body.size() >= 2 && body.front() == '{' && body.back() == '}') {
    body = body.substr(1, body.size() - 2);
    offset = 1;
    stripped = true;
  } else if (body.starts_with(kUrnPrefix)) {
    body.remove_prefix(kUrnPrefix.size());
    offset = kUrnPrefix.size();
    stripped = true;
  }

  std::size_t hyphens = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '-') {
      ++hyphens;
    } else if (hex_digit_value(c) < 0) {
      return uuid_error(
          fmt::format("invalid character: expected an optional prefix of `urn:uuid:` followed by "
                      "[0-9a-fA-F-], found `{}` at {}",
                      character_at(body, i), offset + i + 1));
    }
  }
  if (hyphens == 0 && !stripped) {
    return uuid_error(
        fmt::format("invalid length: expected length 32 for simple format, found {}", body.size()));
  }
  if (hyphens != 4) {
    return uuid_error(fmt::format("invalid group count: expected 5, found {}", hyphens + 1));
  }
  std::size_t group = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    if (i == body.size() || body[i] == '-') {
      const std::size_t length = i - start;
      if (length != kGroupLengths[group]) {
        return uuid_error(fmt::format("invalid group length in group {}: expected {}, found {}",
                                      group, kGroupLengths[group], length));
      }
      ++group;
      start = i + 1;
    }
  }
  // Unreachable for a text that failed to parse; kept as a plain refusal.
  return uuid_error("invalid format");
}

}  // namespace

std::array<char, 36> Uuid::text() const {
  // Each byte's two digits from one table; the hyphens stand at 8, 13, 18 and 23.
  static constexpr auto kPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t b = 0; b < 256; ++b) pairs[b] = {kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
    return pairs;
  }();
  static constexpr std::uint8_t kAt[16] = {0,  2,  4,  6,  9,  11, 14, 16,
                                           19, 21, 24, 26, 28, 30, 32, 34};
  std::array<char, 36> text;
  text[8] = text[13] = text[18] = text[23] = '-';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::memcpy(text.data() + kAt[i], kPairs[bytes[i]].data(), 2);
  }
  return text;
}

std::string Uuid::to_string() const {
  const std::array<char, 36> chars = text();
  return std::string(chars.data(), chars.size());
}

Result<Uuid> parse_uuid(std::string_view text) {
  std::optional<Uuid> id;
  switch (text.size()) {
    case 32:
      id = decode_digits(text);
      break;
    case 36:
      id = decode_hyphenated(text);
      break;
    case 38:
      if (text.front() == '{' && text.back() == '}') id = decode_hyphenated(text.substr(1, 36));
      break;
    case 45:
      if (text.starts_with(kUrnPrefix)) id = decode_hyphenated(text.substr(kUrnPrefix.size()));
      break;
    default:
      break;
  }
  if (id) return *id;
  return explain_failure(text);
}

Result<Uuid> new_uuid_v4(RandomSource& random) {
  Uuid id;
  KELVORA_TRY(random.fill(id.bytes));
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 9562 variant
  return id;
}

}  // namespace kelvora
