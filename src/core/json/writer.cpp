#include "core/json/writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace kelvora::json {

namespace {

// 0: written as is; otherwise the byte needs an escape.
constexpr std::array<std::uint8_t, 256> kNeedsEscape = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = 1;
  table['\\'] = 1;
  return table;
}();

// Whether any of the eight bytes of `word` needs an escape: one below 0x20, a '"' or a '\\'.
// Exact as a whole (a borrow only blurs which byte it was), so a clean word is passed at once.
bool word_needs_escape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

// The position of the first byte at or after `from` that needs an escape, or the size.
std::size_t next_escape(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word_needs_escape(word)) break;
  }
  // A tail of 1..7 bytes: the last eight bytes as one word when they all lie at or after `from`
  // (those before the tail have just been found clean).
  if (i < text.size() && i + 8 > text.size() && text.size() - from >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + text.size() - 8, sizeof word);
    if (!word_needs_escape(word)) return text.size();
  }
  for (; i < text.size(); ++i) {
    if (kNeedsEscape[static_cast<std::uint8_t>(text[i])] != 0) return i;
  }
  return text.size();
}

template <class Out>
void append_escaped(std::string_view text, Out& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = next_escape(text, 0); i < text.size(); i = next_escape(text, i + 1)) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out.append("\\\"", 2);
        break;
      case '\\':
        out.append("\\\\", 2);
        break;
      case '\b':
        out.append("\\b", 2);
        break;
      case '\t':
        out.append("\\t", 2);
        break;
      case '\n':
        out.append("\\n", 2);
        break;
      case '\f':
        out.append("\\f", 2);
        break;
      case '\r':
        out.append("\\r", 2);
        break;
      default: {
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, 6);
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

template <class Int>
void append_integer(Int value, SecretText& out) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

void append_double(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits and the decimal exponent, e.g. "-1.2345e+06".
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::size_t i = 0;
  if (sci[i] == '-') {
    out += '-';
    ++i;
  }
  std::string digits;
  while (i < sci.size() && sci[i] != 'e') {
    if (sci[i] != '.') digits += sci[i];
    ++i;
  }
  int exponent = 0;
  std::from_chars(sci.data() + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  const auto count = static_cast<int>(digits.size());
  if (exponent >= 0 && exponent < 16) {
    if (count <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
  } else if (exponent >= -5 && exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(exponent);
  }
}

std::string format_double(double value) {
  std::string text;
  append_double(value, text);
  return text;
}

void append_escaped_string(std::string_view text, SecretText& out) {
  append_escaped(text, out);
}

void Writer::newline_indent() {
  out_.push_back('\n');
  for (std::size_t i = 0; i < has_items_.size(); ++i) out_.append("  ", 2);
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;  // the top-level value
  if (has_items_.back() != 0) out_.push_back(',');
  has_items_.back() = 1;
  if (layout_ == Layout::Indented) newline_indent();
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_items_.push_back(0);
}

void Writer::close(char bracket) {
  const bool had_items = has_items_.back() != 0;
  has_items_.pop_back();
  if (had_items && layout_ == Layout::Indented) newline_indent();
  out_.push_back(bracket);
}

void Writer::begin_object() {
  open('{');
}
void Writer::end_object() {
  close('}');
}
void Writer::begin_array() {
  open('[');
}
void Writer::end_array() {
  close(']');
}

void Writer::after_key() {
  if (layout_ == Layout::Indented) {
    out_.append(": ", 2);
  } else {
    out_.push_back(':');
  }
  after_key_ = true;
}

void Writer::key(std::string_view name) {
  before_value();
  append_escaped(name, out_);
  after_key();
}

void Writer::plain_key(std::string_view name) {
  before_value();
  out_.push_back('"');
  out_.append(name);
  out_.push_back('"');
  after_key();
}

void Writer::plain_string(std::string_view text) {
  before_value();
  out_.push_back('"');
  out_.append(text);
  out_.push_back('"');
}

void Writer::null() {
  before_value();
  out_.append("null", 4);
}

void Writer::boolean(bool value) {
  before_value();
  if (value) {
    out_.append("true", 4);
  } else {
    out_.append("false", 5);
  }
}

void Writer::u64(std::uint64_t value) {
  before_value();
  append_integer(value, out_);
}

void Writer::i64(std::int64_t value) {
  before_value();
  append_integer(value, out_);
}

void Writer::number(double value) {
  before_value();
  std::string text;
  append_double(value, text);
  out_.append(text);
}

void Writer::string(std::string_view text) {
  before_value();
  append_escaped(text, out_);
}

void Writer::written_value(std::string_view json_text) {
  before_value();
  out_.append(json_text);
}

void Writer::value(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      null();
      return;
    case Value::Type::Bool:
      boolean(value.as_bool());
      return;
    case Value::Type::U64:
      u64(value.as_u64());
      return;
    case Value::Type::I64:
      i64(value.as_i64());
      return;
    case Value::Type::Double:
      number(value.as_double());
      return;
    case Value::Type::String:
      string(value.as_string().view());
      return;
    case Value::Type::Array:
      begin_array();
      for (const Value& element : value.as_array()) this->value(element);
      end_array();
      return;
    case Value::Type::Object:
      begin_object();
      for (const auto& [name, member] : value.as_object().members()) {
        key(name);
        this->value(member);
      }
      end_object();
      return;
  }
}

SecretText write_value(const Value& value, Layout layout) {
  Writer writer(layout);
  writer.value(value);
  return writer.take();
}

}  // namespace kelvora::json
