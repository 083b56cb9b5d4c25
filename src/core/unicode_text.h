#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/secret_buffer.h"

namespace kelvora {

// The length of the well-formed UTF-8 sequence starting at text[i] (1 for ASCII), or 0 when there
// is none there: shortest forms only, no surrogates, nothing above U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// The code point at `pos` of well-formed text, moving `pos` past it; an ill-formed byte reads as
// U+FFFD and is passed one byte at a time.
char32_t decode_utf8_at(std::string_view text, std::size_t& pos);

// Well-formed UTF-8 throughout (see utf8_sequence_length).
bool is_valid_utf8(std::string_view text);

// A path's bytes shown as UTF-8, each byte that begins no well-formed sequence replaced by
// U+FFFD.
std::string display_path(const std::string& path);

// The number of code points of well-formed UTF-8 text, for limits that count characters.
std::size_t count_characters(std::string_view text);

// The Unicode White_Space property (tab to CR, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(char32_t c);

// The text without leading and trailing White_Space characters; a view into `text`.
std::string_view trim_white_space(std::string_view text);

// A secret copy of the trimmed text.
SecretText trimmed_copy(std::string_view text);

// The Unicode default full lower-case form (root locale: no Lithuanian or Turkish rules), in a
// secret buffer since the texts lower-cased here are category names and entry texts.
SecretText to_lower_full(std::string_view text);
// The same form appended to `out`, for a caller that keeps many lower-cased texts in one buffer.
void append_lower_full(std::string_view text, SecretText& out);

// Equal byte length and equal bytes when ASCII A-Z are taken as a-z; no other folding.
bool ascii_case_insensitive_equal(std::string_view a, std::string_view b);

// Category names are the same name when their default full lower-case forms are equal byte for
// byte.
bool category_names_equal(std::string_view a, std::string_view b);

}  // namespace kelvora
