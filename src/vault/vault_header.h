#pragma once

#include <cstdint>
#include <string>

#include "core/timestamp.h"

namespace kelvora::vault {

// The readable header of a vault file; `salt` and `nonce` are Base64 text as stored.
struct VaultHeader {
  std::uint8_t version = 2;
  std::string salt;
  std::string nonce;
  std::uint32_t memory_kib = 0;
  std::uint32_t iterations = 0;
  std::uint32_t lanes = 0;
  bool requires_keyfile = false;
  Timestamp created_at;

  bool operator==(const VaultHeader&) const = default;
};

}  // namespace kelvora::vault
