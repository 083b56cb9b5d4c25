#include "passwords/random_byte_buffer.h"

#include "core/secure_memory.h"

namespace kelvora::passwords {

namespace {

// The four-byte rule's guard for a zero range; callers pass only 1024 and 100.
constexpr const char* kZeroRangeText = "Neteisingas atsitiktinio indekso intervalas";

}  // namespace

Result<std::uint8_t> RandomByteBuffer::next_random_byte() {
  if (position_ == kSize) {
    Result<void> filled = source_.fill(bytes_);
    if (!filled.ok()) {
      // Whatever the source wrote before failing is not used and not kept.
      secure_zero(bytes_.data(), bytes_.size());
      return std::move(filled).error();
    }
    position_ = 0;
  }
  return bytes_[position_++];
}

Result<std::size_t> RandomByteBuffer::random_byte_index_below(std::size_t n) {
  if (n == 0 || n > 256) return AppError::message(kInvalidSetSizeText);
  const std::size_t limit = 256 - (256 % n);
  while (true) {
    KELVORA_TRY_ASSIGN(const std::uint8_t b, next_random_byte());
    if (b < limit) return static_cast<std::size_t>(b) % n;
  }
}

Result<std::uint32_t> RandomByteBuffer::random_index_below(std::uint32_t n) {
  if (n == 0) return AppError::message(kZeroRangeText);
  constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
  const std::uint64_t limit = kRange - (kRange % n);
  while (true) {
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
      KELVORA_TRY_ASSIGN(const std::uint8_t b, next_random_byte());
      v |= std::uint64_t{b} << shift;
    }
    if (v < limit) return static_cast<std::uint32_t>(v % n);
  }
}

void RandomByteBuffer::wipe() noexcept {
  secure_zero(bytes_.data(), bytes_.size());
  position_ = kSize;
}

}  // namespace kelvora::passwords
