#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/random_source.h"
#include "core/result.h"

namespace kelvora {

// A 128-bit identifier, written as hyphenated lower-case hex text.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  auto operator<=>(const Uuid&) const = default;
  bool operator==(const Uuid&) const = default;
  // The hyphenated text without an allocation.
  std::array<char, 36> text() const;
  std::string to_string() const;
};

// Reads 32 bare hex digits, the hyphenated form, the braced form or the urn:uuid: form, hex
// digits in either case. Failure: a Message "UUID parsing failed: {reason}".
Result<Uuid> parse_uuid(std::string_view text);

// A new random UUID version 4 (RFC 9562 variant bits set).
Result<Uuid> new_uuid_v4(RandomSource& random);

}  // namespace kelvora
