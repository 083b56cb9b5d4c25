#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <utility>

#include "core/secure_memory.h"

namespace kelvora {

// A 32-byte key on the heap, move-only, zeroed when released. A moved-from key holds nothing.
class Key32 {
 public:
  static constexpr std::size_t kSize = 32;

  Key32() : bytes_(static_cast<std::uint8_t*>(secret_allocate(kSize))) { secure_zero(bytes_, kSize); }
  ~Key32() { release(); }
  Key32(Key32&& other) noexcept : bytes_(std::exchange(other.bytes_, nullptr)) {}
  Key32& operator=(Key32&& other) noexcept {
    if (this != &other) {
      release();
      bytes_ = std::exchange(other.bytes_, nullptr);
    }
    return *this;
  }
  Key32(const Key32&) = delete;
  Key32& operator=(const Key32&) = delete;

  Key32 clone() const {
    Key32 copy;
    if (bytes_ != nullptr) std::copy(bytes_, bytes_ + kSize, copy.bytes_);
    return copy;
  }

  bool valid() const noexcept { return bytes_ != nullptr; }
  std::uint8_t* data() noexcept { return bytes_; }
  const std::uint8_t* data() const noexcept { return bytes_; }
  static constexpr std::size_t size() noexcept { return kSize; }

  // Zero-fills the key in place; it stays allocated.
  void zero() noexcept { secure_zero(bytes_, kSize); }
  void release() noexcept {
    secret_release(bytes_, kSize);
    bytes_ = nullptr;
  }

  // Constant-time comparison; an empty key equals nothing.
  bool equals(const Key32& other) const noexcept {
    if (bytes_ == nullptr || other.bytes_ == nullptr) return false;
    return constant_time_equal(bytes_, other.bytes_, kSize);
  }

 private:
  std::uint8_t* bytes_;
};

}  // namespace kelvora
