#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/reader.h"
#include "core/json/value.h"

namespace kelvora::json {

// The {found} part of "invalid type: {found}, expected {exp}" / "invalid value: ...":
//   null -> null; true -> boolean `true`; 5 -> integer `5`; -1 -> integer `-1`;
//   any double -> floating point `{writer's double form}`; "ab" -> string "ab" (quoted with
//   found_string); arrays -> sequence; objects -> map.
std::string found_text(const Value& value);
std::string found_number(const Number& number);
std::string found_u64(std::uint64_t value);
std::string found_i64(std::int64_t value);
std::string found_double(double value);
// string "{text}" with `"` `\` LF CR TAB NUL as \" \\ \n \r \t \0, characters of the categories
// Cc Cf Cs Co Cn Zl Zp Zs (but U+0020) and every Grapheme_Extend character as \u{hex}, the rest
// raw. Ill-formed UTF-8 (never produced by the reader) is shown as U+FFFD.
std::string found_string(std::string_view decoded_text);

// "invalid type: {found}, expected {expected}" / "invalid value: {found}, expected {expected}".
std::string invalid_type_message(std::string_view found, std::string_view expected);
std::string invalid_value_message(std::string_view found, std::string_view expected);

}  // namespace kelvora::json
