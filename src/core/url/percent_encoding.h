#pragma once

#include <string>
#include <string_view>

namespace kelvora::url {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_encode_set(char32_t c, EncodeSet set);
// Appends the UTF-8 form of `c`, percent-encoding every byte when `c` is in `set`.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);
// Percent-decodes bytes ("%41" -> "A"; a '%' not followed by two hex digits stays).
std::string percent_decode(std::string_view input);
// Appends `c` as UTF-8.
void append_utf8(std::string& out, char32_t c);
// Decodes UTF-8, replacing each invalid byte with U+FFFD.
std::u32string decode_utf8_lossy(std::string_view input);

}  // namespace kelvora::url
