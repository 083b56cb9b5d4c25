#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "core/secure_memory.h"

namespace kelvora {

// A heap buffer for secret bytes or text: never inline (no small-buffer storage), move-only,
// copied only by an explicit clone(), and zeroed over its whole capacity whenever memory is
// given back (growth, wipe, destruction). A moved-from buffer is empty and owns nothing.
template <class Char>
class SecretBuffer {
  static_assert(sizeof(Char) == 1);

 public:
  SecretBuffer() noexcept = default;
  explicit SecretBuffer(std::basic_string_view<Char> content) { assign(content); }
  SecretBuffer(const Char* data, std::size_t size) { assign({data, size}); }
  ~SecretBuffer() { wipe(); }

  SecretBuffer(SecretBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  SecretBuffer& operator=(SecretBuffer&& other) noexcept {
    if (this != &other) {
      wipe();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  SecretBuffer clone() const { return SecretBuffer(view()); }

  // Takes over the storage of a buffer of the other byte type (text written, then used as
  // bytes), without a copy; `other` is left empty.
  template <class Other>
  static SecretBuffer take_storage(SecretBuffer<Other>&& other) noexcept {
    SecretBuffer taken;
    taken.data_ = reinterpret_cast<Char*>(std::exchange(other.data_, nullptr));
    taken.size_ = std::exchange(other.size_, 0);
    taken.capacity_ = std::exchange(other.capacity_, 0);
    return taken;
  }

  const Char* data() const noexcept { return data_; }
  Char* data() noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  std::basic_string_view<Char> view() const noexcept { return {data_, size_}; }
  std::span<const Char> span() const noexcept { return {data_, size_}; }
  Char operator[](std::size_t i) const noexcept { return data_[i]; }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto* fresh = static_cast<Char*>(secret_allocate(capacity));
    if (size_ != 0) std::memcpy(fresh, data_, size_);
    secret_release(data_, capacity_);
    data_ = fresh;
    capacity_ = capacity;
  }

  void append(std::basic_string_view<Char> more) {
    if (more.empty()) return;
    grow_for(more.size());
    std::memcpy(data_ + size_, more.data(), more.size());
    size_ += more.size();
  }
  void append(const Char* data, std::size_t size) { append({data, size}); }
  void push_back(Char c) {
    grow_for(1);
    data_[size_++] = c;
  }
  void assign(std::basic_string_view<Char> content) {
    clear();
    append(content);
  }
  // Grows with zero bytes or shrinks (the dropped bytes are zeroed).
  void resize(std::size_t size) {
    if (size > size_) {
      grow_for(size - size_);
      std::memset(data_ + size_, 0, size - size_);
    } else {
      secure_zero(data_ + size, size_ - size);
    }
    size_ = size;
  }
  // Like resize, but bytes added beyond the old size are left as they are, for a caller that
  // overwrites all of them at once (a decryption into the buffer).
  void resize_for_overwrite(std::size_t size) {
    if (size > size_) {
      grow_for(size - size_);
    } else {
      secure_zero(data_ + size, size_ - size);
    }
    size_ = size;
  }
  void pop_back() noexcept {
    if (size_ != 0) data_[--size_] = Char{};
  }

  // Zeroes the content and sets the length to 0; keeps the allocation.
  void clear() noexcept {
    secure_zero(data_, capacity_);
    size_ = 0;
  }
  // Zeroes the whole capacity and releases it.
  void wipe() noexcept {
    secret_release(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }

  // Ordinary equality; use constant_time_equal for comparisons an attacker can time.
  bool operator==(const SecretBuffer& other) const noexcept { return view() == other.view(); }
  bool operator==(std::basic_string_view<Char> other) const noexcept { return view() == other; }

 private:
  template <class Other>
  friend class SecretBuffer;

  void grow_for(std::size_t extra) {
    const std::size_t needed = size_ + extra;
    if (needed <= capacity_) return;
    reserve(std::max<std::size_t>({needed, capacity_ * 2, 16}));
  }

  Char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Secret UTF-8 text (passwords, entry texts, decrypted JSON).
using SecretText = SecretBuffer<char>;
// Secret raw bytes (keyfile content, plaintext payloads).
using SecretBytes = SecretBuffer<unsigned char>;

}  // namespace kelvora
