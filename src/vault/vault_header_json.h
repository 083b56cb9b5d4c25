#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "vault/vault_header.h"

namespace kelvora::vault {

// The header as compact JSON, keys in field order: version, salt, nonce, memoryKib, iterations,
// lanes, requiresKeyfile, createdAt. These exact bytes are the associated data of the payload.
std::vector<std::uint8_t> write_vault_header_json(const VaultHeader& header);

// Reads a header: an object with all eight keys (unknown keys skipped) or an array of exactly
// eight values; a Json error with line and column otherwise. The values are not checked here
// beyond their JSON types and ranges (validate_vault_header does that).
Result<VaultHeader> read_vault_header_json(std::span<const std::uint8_t> bytes);
Result<VaultHeader> read_vault_header_json(std::string_view text);

}  // namespace kelvora::vault
