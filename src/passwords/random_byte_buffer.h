#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/random_source.h"
#include "core/result.h"

namespace kelvora::passwords {

// The random state of one generator call: 64 bytes of operating-system randomness fetched in one
// request and handed out byte by byte. Lives in the generator's own frame; never copied, never
// kept. The bytes are zeroed when it goes away, on every path out of the generator.
class RandomByteBuffer {
 public:
  static constexpr std::size_t kSize = 64;

  explicit RandomByteBuffer(RandomSource& source) noexcept : source_(source) {}
  ~RandomByteBuffer() { wipe(); }
  RandomByteBuffer(const RandomByteBuffer&) = delete;
  RandomByteBuffer& operator=(const RandomByteBuffer&) = delete;
  RandomByteBuffer(RandomByteBuffer&&) = delete;
  RandomByteBuffer& operator=(RandomByteBuffer&&) = delete;

  // The next unread byte; refills all 64 bytes in one request once they are used up. A failed
  // refill leaves the buffer used up.
  Result<std::uint8_t> next_random_byte();

  // A uniform index 0..n-1 for n in 1..256 (a character set or a shuffle range): bytes at or above
  // 256 - (256 mod n) are discarded. n outside 1..256 fails before any byte is drawn.
  Result<std::size_t> random_byte_index_below(std::size_t n);

  // A uniform index 0..n-1 from four little-endian bytes; values at or above
  // 2^32 - (2^32 mod n) are discarded whole. n = 0 is refused (no byte is drawn).
  Result<std::uint32_t> random_index_below(std::uint32_t n);

  // Zeroes the bytes and marks the buffer used up.
  void wipe() noexcept;

 private:
  RandomSource& source_;
  std::array<std::uint8_t, kSize> bytes_{};
  std::size_t position_ = kSize;
};

// The guard text of the one-byte rule.
inline constexpr const char* kInvalidSetSizeText =
    "Neteisingas slaptažodžių generatoriaus rinkinio dydis";

}  // namespace kelvora::passwords
