#include "core/buffered_random_source.h"

#include <algorithm>
#include <cstring>

#include "core/secure_memory.h"

namespace kelvora {

namespace {

// Hands out `n` bytes of the block from `position` to `to` and wipes them there: no byte is
// handed out twice.
void hand_out(std::span<std::uint8_t> block, std::size_t& position, std::uint8_t* to,
              std::size_t n) {
  std::memcpy(to, block.data() + position, n);
  secure_zero(block.data() + position, n);
  position += n;
}

}  // namespace

BufferedRandomSource::~BufferedRandomSource() {
  secure_zero(block_.data(), block_.size());
}

Result<void> BufferedRandomSource::fill(std::span<std::uint8_t> out) {
  // A request as large as a block goes straight to the source.
  if (out.size() >= kBlockBytes) return source_.fill(out);
  // The usual draw (an identifier) lies within what the block still holds.
  if (out.size() <= kBlockBytes - position_) {
    hand_out(block_, position_, out.data(), out.size());
    return success();
  }
  std::size_t done = 0;
  while (done < out.size()) {
    if (position_ == kBlockBytes) {
      KELVORA_TRY(source_.fill(block_));
      position_ = 0;
    }
    const std::size_t n = std::min(out.size() - done, kBlockBytes - position_);
    hand_out(block_, position_, out.data() + done, n);
    done += n;
  }
  return success();
}

}  // namespace kelvora
