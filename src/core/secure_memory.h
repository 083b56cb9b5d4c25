#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace kelvora {

// Overwrites n bytes with zeros in a way the optimiser may not remove.
void secure_zero(void* data, std::size_t size) noexcept;

// How deep below the caller's frame scrub_stack zeroes: more than any command's deepest call.
inline constexpr std::size_t STACK_SCRUB_BYTES = 64 * 1024;

// Zeroes the stack below the caller's frame, where the frames of calls that have returned
// still hold what they worked on (and what the dynamic linker saved of the vector registers
// when it bound a library function). Call it with no secret-holding frame below.
void scrub_stack(std::size_t bytes = STACK_SCRUB_BYTES) noexcept;

// Compares two buffers of equal length without an early exit.
bool constant_time_equal(const void* a, const void* b, std::size_t size) noexcept;

// Allocation for secret buffers, from the secret arena (locked, kept out of core dumps), and a
// release that zeroes the whole capacity first. Tests observe released blocks through
// set_secret_release_observer.
void* secret_allocate(std::size_t capacity);
void secret_release(void* data, std::size_t capacity) noexcept;

// An allocator for standard containers that zeroes every block it releases, so growth never
// leaves an unwiped copy behind.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(secret_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { secret_release(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace kelvora
