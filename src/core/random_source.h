#pragma once

#include <cstdint>
#include <span>

#include "core/result.h"

namespace kelvora {

// The seam for every random byte the program uses: salts, nonces, identifiers, generators.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills all of `out` or fails; a failure leaves no partial guarantee about `out`.
  virtual Result<void> fill(std::span<std::uint8_t> out) = 0;
};

// The operating system's source: getrandom(2), /dev/urandom as the fallback.
class OsRandomSource final : public RandomSource {
 public:
  Result<void> fill(std::span<std::uint8_t> out) override;
};

}  // namespace kelvora
