#pragma once

#include <string>

#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::vault {

inline constexpr std::size_t KEYFILE_BYTES = 32;

// Reads a keyfile: a regular file (links followed) of exactly 32 bytes, used as it is. A larger
// file is refused by its size without being read; at most 33 bytes are read in all. The bytes
// come back in a secret buffer; on failure nothing read is left behind.
Result<SecretBytes> read_keyfile(const std::string& path);

}  // namespace kelvora::vault
