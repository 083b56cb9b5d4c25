#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kelvora {

// An instant in UTC with nanosecond resolution: seconds since 1970-01-01T00:00:00Z and
// 0..999999999 nanoseconds. Readable years are 0000..9999.
struct Timestamp {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;

  auto operator<=>(const Timestamp&) const = default;
  bool operator==(const Timestamp&) const = default;
};

// RFC 3339 with any offset, converted to UTC; more than 9 fraction digits are truncated.
// Failure: a Message holding the reason alone ("input is out of range", "input contains invalid
// characters", "premature end of input", "trailing input").
Result<Timestamp> parse_rfc3339(std::string_view text);

// The text of format_rfc3339 without an allocation (every year an int64 can reach fits).
struct Rfc3339Text {
  std::array<char, 48> chars{};
  std::size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};

// UTC with "Z"; a fraction of 3, 6 or 9 digits only when the sub-second part is not zero.
Rfc3339Text rfc3339_text(Timestamp time);
std::string format_rfc3339(Timestamp time);

}  // namespace kelvora
