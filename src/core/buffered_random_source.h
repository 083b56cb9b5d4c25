#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/random_source.h"

namespace kelvora {

// Hands out the bytes of another source drawn in blocks, for callers that need many small
// draws in a row (one identifier per imported entry and category): one request to the
// underlying source per block instead of one system call per identifier. The block is wiped
// as its bytes are handed out and when the buffer goes. A failed refill is returned as is.
class BufferedRandomSource final : public RandomSource {
 public:
  explicit BufferedRandomSource(RandomSource& source) : source_(source) {}
  ~BufferedRandomSource() override;
  BufferedRandomSource(const BufferedRandomSource&) = delete;
  BufferedRandomSource& operator=(const BufferedRandomSource&) = delete;

  Result<void> fill(std::span<std::uint8_t> out) override;

 private:
  static constexpr std::size_t kBlockBytes = 4096;
  RandomSource& source_;
  std::array<std::uint8_t, kBlockBytes> block_{};
  std::size_t position_ = kBlockBytes;  // bytes of the block already handed out
};

}  // namespace kelvora
