#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// Base64 with the standard alphabet and "=" padding (RFC 4648 section 4).
std::string encode_base64(std::span<const std::uint8_t> bytes);

// Strict decoding of the canonical form only: length a multiple of 4, exactly the padding the
// last group needs, zero unused bits in the last data character, and nothing outside the
// alphabet (no whitespace, no URL-safe characters). The empty text decodes to no bytes.
// Returns nothing for any other text; callers give their own message.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace kelvora
