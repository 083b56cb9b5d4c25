#include "core/json/reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/hex_digit.h"
#include "core/json/found.h"
#include "core/unicode_text.h"

namespace kelvora::json {

namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kControl =
    "control character (\\u0000-\\u001F) found while parsing a string";

// Bytes that a string run may contain without a closer look: printable ASCII except '"', '\'.
// Bytes from 0x80 are marked 2 (UTF-8, checked when decoding), control bytes and '"', '\' 0.
constexpr std::array<std::uint8_t, 256> kStringClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = 1;
  table['"'] = 0;
  table['\\'] = 0;
  for (int c = 0x80; c < 0x100; ++c) table[c] = 2;
  return table;
}();

inline std::uint8_t byte_at(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

inline bool is_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

void append_utf8(std::uint32_t cp, char* out, std::size_t& n) {
  if (cp < 0x80) {
    out[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (cp >> 6));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[n++] = static_cast<char>(0xE0 | (cp >> 12));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xF0 | (cp >> 18));
    out[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Sinks for decoded string bytes.
struct SecretSink {
  SecretText& out;
  void append(const char* data, std::size_t size) { out.append(data, size); }
  void reserve_more(std::size_t size) { out.reserve(out.size() + size); }
};
struct NullSink {
  void append(const char*, std::size_t) {}
  void reserve_more(std::size_t) {}
};
struct PlainSink {
  std::string& out;
  void append(const char* data, std::size_t size) { out.append(data, size); }
  void reserve_more(std::size_t size) { out.reserve(out.size() + size); }
};
// A key as a view of the text where it has no escape (string_body then appends it once, at the
// closing quote); one with an escape (string_body reserves before its first append) is decoded
// into the scratch string.
struct KeySink {
  std::string& scratch;
  std::string_view view{};
  bool escaped = false;
  void append(const char* data, std::size_t size) {
    if (escaped) {
      scratch.append(data, size);
    } else {
      view = {data, size};
    }
  }
  void reserve_more(std::size_t size) {
    escaped = true;
    scratch.clear();
    scratch.reserve(size);
  }
  std::string_view key() const { return escaped ? std::string_view(scratch) : view; }
};

// The decimal magnitude of a number text that std::from_chars found out of range: whether it
// is huge (overflow) rather than tiny (underflow). Only the sign of the decimal exponent of
// the first significant digit matters, the two cases being hundreds of decades apart.
bool is_overflow(std::string_view number) {
  std::size_t j = 0;
  if (j < number.size() && number[j] == '-') ++j;
  const std::size_t integer_start = j;
  while (j < number.size() && is_digit(static_cast<std::uint8_t>(number[j]))) ++j;
  const std::size_t integer_end = j;
  // Decimal exponent of the first non-zero digit.
  long long first_digit_exponent = 0;
  bool found = false;
  for (std::size_t k = integer_start; k < integer_end && !found; ++k) {
    if (number[k] != '0') {
      found = true;
      first_digit_exponent = static_cast<long long>(integer_end - k) - 1;
    }
  }
  if (j < number.size() && number[j] == '.') {
    ++j;
    long long place = 0;
    while (j < number.size() && is_digit(static_cast<std::uint8_t>(number[j]))) {
      --place;
      if (!found && number[j] != '0') {
        found = true;
        first_digit_exponent = place;
      }
      ++j;
    }
  }
  long long exponent = 0;
  if (j < number.size() && (number[j] == 'e' || number[j] == 'E')) {
    ++j;
    bool negative = false;
    if (j < number.size() && (number[j] == '+' || number[j] == '-')) negative = number[j++] == '-';
    while (j < number.size()) {
      exponent = std::min<long long>(exponent * 10 + (number[j] - '0'), 1'000'000'000'000LL);
      ++j;
    }
    if (negative) exponent = -exponent;
  }
  return first_digit_exponent + exponent >= 0;
}

}  // namespace

TextPosition position_after(std::string_view text, std::size_t consumed) {
  consumed = std::min(consumed, text.size());
  const std::string_view before = text.substr(0, consumed);
  const std::size_t last_lf = before.rfind('\n');
  const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  TextPosition position;
  position.line =
      1 + static_cast<std::uint64_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  position.column = consumed - line_start;
  return position;
}

AppError Reader::error_after(std::size_t consumed, std::string message) const {
  const TextPosition position = position_after(text_, consumed);
  return AppError::json(std::move(message), position.line, position.column);
}

AppError Reader::error_at_next(std::string message) const {
  return error_after(std::min(pos_ + 1, text_.size()), std::move(message));
}

bool Reader::fail_after(std::size_t consumed, std::string_view message) {
  error_.emplace(error_after(consumed, std::string(message)));
  return false;
}

AppError Reader::take_error() {
  if (!error_) return error_here("internal reader error");
  AppError error = std::move(*error_);
  error_.reset();
  return error;
}

Token Reader::peek() noexcept {
  skip_whitespace();
  if (pos_ >= text_.size()) return Token::EndOfInput;
  switch (text_[pos_]) {
    case 'n':
      return Token::Null;
    case 't':
      return Token::True;
    case 'f':
      return Token::False;
    case '"':
      return Token::String;
    case '[':
      return Token::BeginArray;
    case '{':
      return Token::BeginObject;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return Token::Number;
    default:
      return Token::Other;
  }
}

bool Reader::literal(std::string_view rest) {
  for (const char expected : rest) {
    if (pos_ >= text_.size()) return fail_eof(kEofValue);
    if (text_[pos_++] != expected) return fail_after(pos_, "expected ident");
  }
  return true;
}

Result<void> Reader::read_null() {
  if (peek() != Token::Null) return unexpected("null");
  ++pos_;
  if (!literal("ull")) return take_error();
  return success();
}

Result<bool> Reader::read_bool() {
  const Token token = peek();
  if (token != Token::True && token != Token::False) return unexpected("a boolean");
  ++pos_;
  if (!literal(token == Token::True ? "rue" : "alse")) return take_error();
  return token == Token::True;
}

bool Reader::number(Number& out) {
  // pos_ stands on '-' or a digit.
  const std::size_t start = pos_;
  const std::size_t size = text_.size();
  const bool negative = text_[pos_] == '-';
  if (negative) {
    ++pos_;
    if (pos_ >= size) return fail_eof(kEofValue);
    if (!is_digit(byte_at(text_, pos_))) return fail_after(++pos_, "invalid number");
  }
  std::uint64_t significand = 0;
  bool integer_overflow = false;
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < size && is_digit(byte_at(text_, pos_))) return fail_at_next("invalid number");
  } else {
    while (pos_ < size && is_digit(byte_at(text_, pos_))) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (!integer_overflow) {
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          integer_overflow = true;
        } else {
          significand = significand * 10 + digit;
        }
      }
      ++pos_;
    }
  }
  bool is_integer = !integer_overflow;
  if (pos_ < size && text_[pos_] == '.') {
    is_integer = false;
    ++pos_;
    const std::size_t digits_start = pos_;
    while (pos_ < size && is_digit(byte_at(text_, pos_))) ++pos_;
    if (pos_ == digits_start) {
      if (pos_ >= size) return fail_eof(kEofValue);
      return fail_at_next("invalid number");
    }
  }
  if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_integer = false;
    ++pos_;
    if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= size) return fail_eof(kEofValue);
    if (!is_digit(byte_at(text_, pos_))) return fail_after(++pos_, "invalid number");
    while (pos_ < size && is_digit(byte_at(text_, pos_))) ++pos_;
  }

  if (is_integer) {
    if (!negative) {
      out.kind = Number::Kind::U64;
      out.u64 = significand;
      return true;
    }
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (significand != 0 && significand <= kMinMagnitude) {
      out.kind = Number::Kind::I64;
      out.i64 = significand == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(significand);
      return true;
    }
    out.kind = Number::Kind::Double;
    out.f64 = -static_cast<double>(significand);  // -0 and magnitudes beyond i64
    return true;
  }
  const std::string_view digits = text_.substr(start, pos_ - start);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (is_overflow(digits)) return fail_after(pos_, "number out of range");
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    return fail_after(pos_, "number out of range");
  }
  out.kind = Number::Kind::Double;
  out.f64 = value;
  return true;
}

Result<Number> Reader::read_number() {
  if (peek() != Token::Number) return unexpected("a number");
  Number out;
  if (!number(out)) return take_error();
  return out;
}

bool Reader::hex4(std::uint32_t& unit) {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail_eof(kEofString);
  }
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const std::int8_t digit = kHexDigitValue[byte_at(text_, pos_)];
    ++pos_;
    if (digit < 0) return fail_after(pos_, "invalid escape");
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  unit = value;
  return true;
}

namespace {

// Advances `pos` over bytes that need no closer look: printable ASCII other than '"' and '\'
// (and, when `plain_high` is set, every byte from 0x80, for the skip).
inline std::size_t scan_plain(std::string_view text, std::size_t pos, bool plain_high) {
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i minus_one = _mm_set1_epi8(-1);
  while (pos + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    // Signed: bytes from 0x80 are negative, so "< 0x20" also catches them.
    __m128i low = _mm_cmplt_epi8(chunk, space);
    if (plain_high) low = _mm_and_si128(low, _mm_cmpgt_epi8(chunk, minus_one));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)), low);
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0)
      return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    pos += 16;
  }
#endif
  if (plain_high) {
    while (pos < size && kStringClass[byte_at(text, pos)] != 0) ++pos;
  } else {
    while (pos < size && kStringClass[byte_at(text, pos)] == 1) ++pos;
  }
  return pos;
}

// The index of the quote that closes a string whose escape starts at `i` (a backslash), or
// the text size; nothing is checked on the way.
std::size_t closing_quote_after_escape(std::string_view text, std::size_t i) {
  const std::size_t size = text.size();
  while (i < size) {
    const char c = text[i];
    if (c == '"') return i;
    i += c == '\\' ? 2 : 1;
    if (i < size) i = scan_plain(text, i, true);
  }
  return size;
}

}  // namespace

template <class Sink>
bool Reader::string_body(Sink& out) {
  // pos_ stands just after the opening quote.
  const std::size_t size = text_.size();
  std::size_t run_start = pos_;
  bool bad_utf8 = false;
  bool reserved = false;
  while (true) {
    pos_ = scan_plain(text_, pos_, false);
    if (pos_ >= size) return fail_eof(kEofString);
    const std::uint8_t c = byte_at(text_, pos_);
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text_, pos_);
      if (length == 0) {
        bad_utf8 = true;
        ++pos_;
      } else {
        pos_ += length;
      }
      continue;
    }
    if (c == '"') {
      out.append(text_.data() + run_start, pos_ - run_start);
      ++pos_;
      if (bad_utf8) return fail_after(pos_, "invalid unicode code point");
      return true;
    }
    if (c != '\\') return fail_after(++pos_, kControl);
    if (!reserved) {
      // The decoded text is never longer than its raw bytes: one allocation for the string.
      reserved = true;
      out.reserve_more(closing_quote_after_escape(text_, pos_) - run_start);
    }
    out.append(text_.data() + run_start, pos_ - run_start);
    ++pos_;
    if (pos_ >= size) return fail_eof(kEofString);
    const char escape = text_[pos_++];
    char decoded[4];
    std::size_t decoded_size = 0;
    switch (escape) {
      case '"':
      case '\\':
      case '/':
        decoded[decoded_size++] = escape;
        break;
      case 'b':
        decoded[decoded_size++] = '\b';
        break;
      case 'f':
        decoded[decoded_size++] = '\f';
        break;
      case 'n':
        decoded[decoded_size++] = '\n';
        break;
      case 'r':
        decoded[decoded_size++] = '\r';
        break;
      case 't':
        decoded[decoded_size++] = '\t';
        break;
      case 'u': {
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          return fail_after(pos_, "lone leading surrogate in hex escape");
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (pos_ >= size) return fail_eof(kEofString);
          if (text_[pos_++] != '\\') return fail_after(pos_, "unexpected end of hex escape");
          if (pos_ >= size) return fail_eof(kEofString);
          if (text_[pos_++] != 'u') return fail_after(pos_, "unexpected end of hex escape");
          std::uint32_t low = 0;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) {
            return fail_after(pos_, "lone leading surrogate in hex escape");
          }
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(unit, decoded, decoded_size);
        break;
      }
      default:
        return fail_after(pos_, "invalid escape");
    }
    out.append(decoded, decoded_size);
    run_start = pos_;
  }
}

bool Reader::string_body(SecretText& out) {
  SecretSink sink{out};
  return string_body(sink);
}

Result<void> Reader::read_string(SecretText& out) {
  out.clear();
  return append_string(out);
}

Result<void> Reader::append_string(SecretText& out) {
  if (peek() != Token::String) return unexpected("a string");
  ++pos_;
  SecretSink sink{out};
  if (!string_body(sink)) return take_error();
  return success();
}

Result<void> Reader::check_string() {
  if (peek() != Token::String) return unexpected("a string");
  ++pos_;
  NullSink sink;
  if (!string_body(sink)) return take_error();
  return success();
}

Result<SecretText> Reader::read_string() {
  SecretText text;
  KELVORA_TRY(read_string(text));
  return text;
}

bool Reader::enter() {
  if (depth_ >= kMaxDepth) return fail_at_next("recursion limit exceeded");
  ++depth_;
  ++pos_;
  first_ = true;
  return true;
}

Result<void> Reader::begin_array() {
  if (peek() != Token::BeginArray) return unexpected("a sequence");
  if (!enter()) return take_error();
  return success();
}

int Reader::element() {
  skip_whitespace();
  if (pos_ >= text_.size()) {
    fail_eof(kEofList);
    return -1;
  }
  const char c = text_[pos_];
  if (c == ']') return 0;
  if (first_) {
    first_ = false;
    return 1;
  }
  if (c != ',') {
    fail_at_next("expected `,` or `]`");
    return -1;
  }
  ++pos_;
  skip_whitespace();
  if (pos_ >= text_.size()) {
    fail_eof(kEofValue);
    return -1;
  }
  if (text_[pos_] == ']') {
    fail_at_next("trailing comma");
    return -1;
  }
  return 1;
}

Result<bool> Reader::next_element() {
  const int more = element();
  if (more < 0) return take_error();
  return more == 1;
}

bool Reader::leave_array() {
  skip_whitespace();
  if (pos_ >= text_.size()) return fail_eof(kEofList);
  const char c = text_[pos_];
  if (c == ']') {
    ++pos_;
    --depth_;
    first_ = false;
    return true;
  }
  if (c == ',') {
    ++pos_;
    skip_whitespace();
    if (pos_ < text_.size() && text_[pos_] == ']') return fail_at_next("trailing comma");
  }
  return fail_at_next("trailing characters");
}

Result<void> Reader::end_array() {
  if (!leave_array()) return take_error();
  return success();
}

Result<void> Reader::begin_object() {
  if (peek() != Token::BeginObject) return unexpected("a map");
  if (!enter()) return take_error();
  return success();
}

int Reader::key_start() {
  skip_whitespace();
  if (pos_ >= text_.size()) {
    fail_eof(kEofObject);
    return -1;
  }
  char c = text_[pos_];
  if (c == '}') return 0;
  if (first_) {
    first_ = false;
  } else {
    if (c != ',') {
      fail_at_next("expected `,` or `}`");
      return -1;
    }
    ++pos_;
    skip_whitespace();
    if (pos_ >= text_.size()) {
      fail_eof(kEofValue);
      return -1;
    }
    c = text_[pos_];
    if (c == '}') {
      fail_at_next("trailing comma");
      return -1;
    }
  }
  if (c != '"') {
    fail_at_next("key must be a string");
    return -1;
  }
  ++pos_;
  return 1;
}

int Reader::key(std::string& out) {
  const int more = key_start();
  if (more != 1) return more;
  out.clear();
  PlainSink sink{out};
  return string_body(sink) ? 1 : -1;
}

Result<bool> Reader::next_key(std::string& out) {
  const int more = key(out);
  if (more < 0) return take_error();
  return more == 1;
}

int Reader::key_view(std::string& scratch, std::string_view& key) {
  const int more = key_start();
  if (more != 1) return more;
  KeySink sink{scratch};
  if (!string_body(sink)) return -1;
  key = sink.key();
  return 1;
}

Result<bool> Reader::next_key(std::string& scratch, std::string_view& key) {
  const int more = key_view(scratch, key);
  if (more < 0) return take_error();
  return more == 1;
}

bool Reader::colon() {
  skip_whitespace();
  if (pos_ >= text_.size()) return fail_eof(kEofObject);
  if (text_[pos_] != ':') return fail_at_next("expected `:`");
  ++pos_;
  return true;
}

Result<void> Reader::read_colon() {
  if (!colon()) return take_error();
  return success();
}

bool Reader::leave_object() {
  skip_whitespace();
  if (pos_ >= text_.size()) return fail_eof(kEofObject);
  const char c = text_[pos_];
  if (c == '}') {
    ++pos_;
    --depth_;
    first_ = false;
    return true;
  }
  if (c == ',') return fail_at_next("trailing comma");
  return fail_at_next("trailing characters");
}

Result<void> Reader::end_object() {
  if (!leave_object()) return take_error();
  return success();
}

bool Reader::skip_string_body() {
  // pos_ stands just after the opening quote. UTF-8 is not checked here.
  const std::size_t size = text_.size();
  while (true) {
    pos_ = scan_plain(text_, pos_, true);
    if (pos_ >= size) return fail_eof(kEofString);
    const char c = text_[pos_++];
    if (c == '"') return true;
    if (c != '\\') return fail_after(pos_, kControl);
    if (pos_ >= size) return fail_eof(kEofString);
    switch (text_[pos_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u': {
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        break;
      }
      default:
        return fail_after(pos_, "invalid escape");
    }
  }
}

bool Reader::skip_number_body() {
  // Grammar only; a byte that is missing counts as a bad one here ("invalid number").
  const std::size_t size = text_.size();
  auto peek_byte = [&]() -> std::uint8_t { return pos_ < size ? byte_at(text_, pos_) : 0; };
  auto bad_consumed = [&]() {
    if (pos_ < size) ++pos_;
    return fail_after(pos_, "invalid number");
  };
  if (peek_byte() == '-') ++pos_;
  const std::uint8_t first = peek_byte();
  if (first == '0') {
    ++pos_;
    if (is_digit(peek_byte())) return fail_at_next("invalid number");
  } else if (first >= '1' && first <= '9') {
    while (is_digit(peek_byte())) ++pos_;
  } else {
    return bad_consumed();
  }
  if (peek_byte() == '.') {
    ++pos_;
    if (!is_digit(peek_byte())) return fail_at_next("invalid number");
    while (is_digit(peek_byte())) ++pos_;
  }
  if (peek_byte() == 'e' || peek_byte() == 'E') {
    ++pos_;
    if (peek_byte() == '+' || peek_byte() == '-') ++pos_;
    if (!is_digit(peek_byte())) return bad_consumed();
    while (is_digit(peek_byte())) ++pos_;
  }
  return true;
}

Result<void> Reader::skip_value() {
  // Open containers of the skipped value, innermost last: '[' or '{'. No depth limit.
  std::string frames;
  const std::size_t size = text_.size();
  while (true) {
    // A value.
    skip_whitespace();
    if (pos_ >= size) return error_after(text_.size(), std::string(kEofValue));
    const char c = text_[pos_];
    bool opened = false;
    bool ok = true;
    switch (c) {
      case 'n':
        ++pos_;
        ok = literal("ull");
        break;
      case 't':
        ++pos_;
        ok = literal("rue");
        break;
      case 'f':
        ++pos_;
        ok = literal("alse");
        break;
      case '"':
        ++pos_;
        ok = skip_string_body();
        break;
      case '[':
      case '{':
        ++pos_;
        frames.push_back(c);
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(static_cast<std::uint8_t>(c))) {
          ok = skip_number_body();
          break;
        }
        return error_at_next("expected value");
    }
    if (!ok) return take_error();
    // What follows it: separators and closing brackets, until the next value starts.
    bool accept_comma = !opened;
    while (true) {
      if (frames.empty()) return success();
      const char frame = frames.back();
      skip_whitespace();
      if (pos_ >= size)
        return error_after(text_.size(), std::string(frame == '[' ? kEofList : kEofObject));
      const char next = text_[pos_];
      if (next == ',' && accept_comma) {
        ++pos_;
        break;
      }
      if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
        ++pos_;
        frames.pop_back();
        accept_comma = true;
        continue;
      }
      if (accept_comma) {
        return error_at_next(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
      }
      break;  // the first element of a container just opened
    }
    if (frames.back() == '{') {
      skip_whitespace();
      if (pos_ >= size) return error_after(text_.size(), std::string(kEofObject));
      if (text_[pos_] != '"') return error_at_next("key must be a string");
      ++pos_;
      if (!skip_string_body()) return take_error();
      if (!colon()) return take_error();
    }
  }
}

Result<void> Reader::finish() {
  skip_whitespace();
  if (pos_ < text_.size()) return error_at_next("trailing characters");
  return success();
}

bool Reader::found_description(std::string& found) {
  switch (peek()) {
    case Token::EndOfInput:
      return fail_eof(kEofValue);
    case Token::Other:
      return fail_at_next("expected value");
    case Token::BeginArray:
      found = "sequence";
      return true;
    case Token::BeginObject:
      found = "map";
      return true;
    case Token::Null:
      ++pos_;
      found = "null";
      return literal("ull");
    case Token::True:
      ++pos_;
      found = "boolean `true`";
      return literal("rue");
    case Token::False:
      ++pos_;
      found = "boolean `false`";
      return literal("alse");
    case Token::Number: {
      Number number;
      if (!this->number(number)) return false;
      found = found_number(number);
      return true;
    }
    case Token::String: {
      SecretText text;
      ++pos_;
      SecretSink sink{text};
      if (!string_body(sink)) return false;
      found = found_string(text.view());
      return true;
    }
  }
  return true;
}

AppError Reader::unexpected(std::string_view expected) {
  std::string found;
  if (!found_description(found)) return take_error();
  return error_here(invalid_type_message(found, expected));
}

}  // namespace kelvora::json
