#include "core/buffered_random_source.h"

#include <algorithm>
#include <cstring>

#include "core/secure_memory.h"

namespace kelvora {

BufferedRandomSource::~BufferedRandomSource() {
  secure_zero(block_.data(), block_.size());
}

Result<void> BufferedRandomSource::fill(std::span<std::uint8_t> out) {
  // A request as large as a block goes straight to the source.
  if (out.size() >= kBlockBytes) return source_.fill(out);
  // The usual draw (an identifier) lies within what the block still holds.
  if (out.size() <= kBlockBytes - position_) {
    std::memcpy(out.data(), block_.data() + position_, out.size());
    secure_zero(block_.data() + position_, out.size());
    position_ += out.size();
    return success();
  }
  std::size_t done = 0;
  while (done < out.size()) {
    if (position_ == kBlockBytes) {
      KELVORA_TRY(source_.fill(block_));
      position_ = 0;
    }
    const std::size_t n = std::min(out.size() - done, kBlockBytes - position_);
    std::memcpy(out.data() + done, block_.data() + position_, n);
    secure_zero(block_.data() + position_, n);
    position_ += n;
    done += n;
  }
  return success();
}

}  // namespace kelvora
