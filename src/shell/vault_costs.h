#pragma once

#include <cstdint>

namespace kelvora::shell {

// The Argon2id costs that create_vault writes into a new vault's header. The application always
// uses the defaults; kelvora-harness may lower them so that tests stay fast.
struct VaultCosts {
  std::uint32_t memory_kib = 65536;
  std::uint32_t iterations = 3;
  std::uint32_t lanes = 4;

  bool operator==(const VaultCosts&) const = default;
};

}  // namespace kelvora::shell
