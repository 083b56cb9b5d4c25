#include "core/json/found.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include "core/json/writer.h"

namespace kelvora::json {

namespace {

bool needs_unicode_escape(UChar32 c) {
  if (c == 0x20) return false;
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string found_u64(std::uint64_t value) {
  return fmt::format("integer `{}`", value);
}

std::string found_i64(std::int64_t value) {
  return fmt::format("integer `{}`", value);
}

std::string found_double(double value) {
  std::string text = "floating point `";
  append_double(value, text);
  text += '`';
  return text;
}

std::string found_number(const Number& number) {
  switch (number.kind) {
    case Number::Kind::U64:
      return found_u64(number.u64);
    case Number::Kind::I64:
      return found_i64(number.i64);
    case Number::Kind::Double:
      return found_double(number.f64);
  }
  return {};
}

std::string found_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (needs_unicode_escape(c)) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else if (c == 0xFFFD && (i - start != 3 || bytes[start] != 0xEF)) {
      out += "\xEF\xBF\xBD";  // an ill-formed sequence, shown as the replacement character
    } else {
      out.append(text.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  out += '"';
  return out;
}

std::string found_text(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Bool:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Type::U64:
      return found_u64(value.as_u64());
    case Value::Type::I64:
      return found_i64(value.as_i64());
    case Value::Type::Double:
      return found_double(value.as_double());
    case Value::Type::String:
      return found_string(value.as_string().view());
    case Value::Type::Array:
      return "sequence";
    case Value::Type::Object:
      return "map";
  }
  return {};
}

std::string invalid_type_message(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value_message(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

}  // namespace kelvora::json
