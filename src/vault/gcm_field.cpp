#include "vault/gcm_field.h"

#include <cstddef>

#include "core/secure_memory.h"

namespace kelvora::vault {

namespace {

// The reduction constant R = 11100001 || 0^120: x^128 = x^7 + x^2 + x + 1 in the reflected order.
constexpr std::uint64_t kReduction = std::uint64_t{0xE1} << 56;

std::uint64_t load_big_endian(const std::uint8_t* bytes) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

void store_big_endian(std::uint64_t value, std::uint8_t* out) noexcept {
  for (std::size_t i = 8; i-- > 0;) {
    out[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

GcmFieldElement gcm_element_from_bytes(std::span<const std::uint8_t, 16> bytes) noexcept {
  return {load_big_endian(bytes.data()), load_big_endian(bytes.data() + 8)};
}

void gcm_element_to_bytes(GcmFieldElement element, std::span<std::uint8_t, 16> out) noexcept {
  store_big_endian(element.high, out.data());
  store_big_endian(element.low, out.data() + 8);
}

GcmFieldElement gcm_multiply(GcmFieldElement x, GcmFieldElement y) noexcept {
  GcmFieldElement z;
  GcmFieldElement v = y;
  for (int i = 0; i < 128; ++i) {
    // Bit i of x, counted from the high bit of `high`, as a mask of all ones or zeros.
    const std::uint64_t word = i < 64 ? x.high : x.low;
    const std::uint64_t take = 0 - (word >> (63 - (i & 63)) & 1);
    z.high ^= v.high & take;
    z.low ^= v.low & take;
    // v * x: a shift towards the higher powers, reduced when x^127's coefficient falls out.
    const std::uint64_t reduce = 0 - (v.low & 1);
    v.low = v.low >> 1 | v.high << 63;
    v.high = v.high >> 1 ^ (kReduction & reduce);
  }
  return z;
}

GcmFieldElement gcm_power(GcmFieldElement h, std::uint64_t exponent) noexcept {
  GcmFieldElement result = GCM_FIELD_ONE;
  GcmFieldElement square = h;
  while (exponent != 0) {
    if ((exponent & 1) != 0) result = gcm_multiply(result, square);
    exponent >>= 1;
    if (exponent != 0) square = gcm_multiply(square, square);
  }
  secure_zero(&square, sizeof square);
  return result;
}

}  // namespace kelvora::vault
