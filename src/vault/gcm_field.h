#pragma once

#include <cstdint>
#include <span>

namespace kelvora::vault {

// An element of GCM's field GF(2^128) in the standard's bit order: the coefficient of x^0 is the
// high bit of the first byte. `high` holds bytes 0-7 and `low` bytes 8-15, each read big-endian.
struct GcmFieldElement {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

// The field's 1 (x^0).
inline constexpr GcmFieldElement GCM_FIELD_ONE{std::uint64_t{1} << 63, 0};

GcmFieldElement gcm_element_from_bytes(std::span<const std::uint8_t, 16> bytes) noexcept;
void gcm_element_to_bytes(GcmFieldElement element, std::span<std::uint8_t, 16> out) noexcept;

inline GcmFieldElement operator^(GcmFieldElement a, GcmFieldElement b) noexcept {
  return {a.high ^ b.high, a.low ^ b.low};
}

// x * y, bit by bit (NIST SP 800-38D, algorithm 1), in a time that depends on neither value: the
// operands derive from the key. For the few products that put GHASH segments together, not for
// hashing text.
GcmFieldElement gcm_multiply(GcmFieldElement x, GcmFieldElement y) noexcept;

// h^exponent by squaring and multiplying; the time depends on the exponent only (a public
// count of blocks), not on h.
GcmFieldElement gcm_power(GcmFieldElement h, std::uint64_t exponent) noexcept;

}  // namespace kelvora::vault
