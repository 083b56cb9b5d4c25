#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvora::platform {

// Fills all of `out` from the kernel's generator: getrandom(2) without flags (it waits only once,
// at early boot, until the pool is initialised), retrying interrupted and short reads; when the
// call itself is unavailable or refused, /dev/urandom. Returns 0, or the errno value of the last
// source that failed.
int fill_random_bytes(std::span<std::uint8_t> out) noexcept;

// The fallback on its own, for tests: reads all of `out` from /dev/urandom (a character device).
int fill_random_bytes_from_urandom(std::span<std::uint8_t> out) noexcept;

}  // namespace kelvora::platform
