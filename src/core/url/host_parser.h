#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvora::url {

// Host parsing of the URL Standard; the result is the serialised host, none on failure.
// `input` is UTF-8 (already read from the URL text), `is_opaque` for non-special schemes.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace kelvora::url
