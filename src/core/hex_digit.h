#pragma once

#include <array>
#include <cstdint>

namespace kelvora {

// Value of each byte as a hexadecimal digit (either case), -1 for any other byte. A table rather
// than comparisons: random digits defeat branch prediction, and identifiers and escapes are read
// by the hundred thousand.
inline constexpr std::array<std::int8_t, 256> kHexDigitValue = [] {
  std::array<std::int8_t, 256> table{};
  for (auto& value : table) value = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return table;
}();

inline int hex_digit_value(char c) {
  return kHexDigitValue[static_cast<unsigned char>(c)];
}

}  // namespace kelvora
