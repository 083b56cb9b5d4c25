#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::json {

// Arrays and objects may nest this deep; the root value is level 1. The bracket of level 128
// fails with "recursion limit exceeded".
inline constexpr std::uint32_t kMaxDepth = 127;

// What the next value is, judged by its first byte (which is not consumed).
enum class Token : std::uint8_t {
  Null,         // 'n'
  True,         // 't'
  False,        // 'f'
  Number,       // '-' or a digit
  String,       // '"'
  BeginArray,   // '['
  BeginObject,  // '{'
  EndOfInput,   // nothing but whitespace is left
  Other,        // any other byte: reading a value there fails with "expected value"
};

// A number as read: u64 when the text is a non-negative integer that fits, i64 when it is a
// negative integer that fits, else a double (-0 included).
struct Number {
  enum class Kind : std::uint8_t { U64, I64, Double };
  Kind kind = Kind::U64;
  std::uint64_t u64 = 0;
  std::int64_t i64 = 0;
  double f64 = 0.0;
};

// Line and column of a point in a text: line 1 + the LF bytes before it, column the bytes from
// the start of its line (0 right at a line start).
struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
};
// The position after the first `consumed` bytes of `text`.
TextPosition position_after(std::string_view text, std::size_t consumed);

// A strict pull parser over one JSON text (RFC 8259; whitespace is space, tab, LF, CR only).
// Every failure is AppError::json(message, line, column) with the position where reading
// stopped; the caller stops at the first failure (the reader is then in no defined state).
//
// Objects and arrays are read through begin/next/end calls:
//   KELVORA_TRY(r.begin_object());
//   while (true) {
//     KELVORA_TRY_ASSIGN(bool more, r.next_key(key));   // key decoded; ':' not yet consumed
//     if (!more) break;
//     KELVORA_TRY(r.read_colon());
//     ... read or skip the value ...
//   }
//   KELVORA_TRY(r.end_object());
// and
//   KELVORA_TRY(r.begin_array());
//   while (true) {
//     KELVORA_TRY_ASSIGN(bool more, r.next_element());
//     if (!more) break;
//     ... read or skip the value ...
//   }
//   KELVORA_TRY(r.end_array());
// Most record code uses the helpers of record_reader.h instead.
class Reader {
 public:
  // `text` must outlive the reader. `depth` is the number of levels already open around the
  // value to read (0 for a whole text).
  explicit Reader(std::string_view text, std::uint32_t depth = 0) noexcept
      : text_(text), depth_(depth) {}

  std::string_view text() const noexcept { return text_; }
  // Bytes consumed so far.
  std::size_t offset() const noexcept { return pos_; }
  // Arrays and objects open around the current point.
  std::uint32_t depth() const noexcept { return depth_; }
  // A copy that stands at `offset` of the same text, in the same container, as if a value of
  // that container had just ended there (the next element needs its ','). For reading parts of
  // one array side by side from places found by a scan; only a part that meets the place where
  // the next one began is known to have read what a single reader would.
  Reader resumed_at(std::size_t offset) const noexcept {
    Reader copy(text_, depth_);
    copy.pos_ = offset;
    return copy;
  }

  // Skips whitespace and tells what the next value is; consumes nothing else.
  Token peek() noexcept;

  // Scalars. Each skips whitespace first and fails with the syntax message the bytes call for
  // ("expected ident", "expected value", "EOF while parsing a value", "invalid number", ...);
  // none of them gives a type error (see unexpected()).
  Result<void> read_null();
  Result<bool> read_bool();
  // Integers as u64/i64, everything else through std::from_chars; overflow gives "number out of
  // range" at the end of the number; underflow reads as +-0.0.
  Result<Number> read_number();
  // A string value decoded into `out` (cleared first): escapes, surrogate pairs, strict UTF-8
  // ("invalid unicode code point" just after the closing quote).
  Result<void> read_string(SecretText& out);
  // The same, appended to what `out` holds (on failure, part of the text may have been added).
  Result<void> append_string(SecretText& out);
  Result<SecretText> read_string();
  // Every check and error of read_string, decoding into nothing: for a check of a text that
  // keeps none of it.
  Result<void> check_string();

  // Arrays. begin_array consumes '[' (the depth check happens at the bracket). next_element
  // consumes the ',' between elements and tells whether another element follows; at ']' it
  // returns false without consuming it ("trailing comma" for ",]", "expected `,` or `]`",
  // "EOF while parsing a list"). end_array consumes the closing ']'; called early (a record
  // array with all its fields read) it fails with "trailing characters" / "trailing comma".
  Result<void> begin_array();
  Result<bool> next_element();
  Result<void> end_array();

  // Objects. next_key reads the next key (decoded, checked) into `key` and stops just after its
  // closing quote, so that an error about the key can point there; read_colon then consumes
  // the ':'. At '}' next_key returns false without consuming it. end_object consumes the '}'.
  Result<void> begin_object();
  Result<bool> next_key(std::string& key);
  // The same, without a copy: `key` views the text, or `scratch` for a key with escapes; it is
  // valid until the next call that reads.
  Result<bool> next_key(std::string& scratch, std::string_view& key);
  Result<void> read_colon();
  Result<void> end_object();

  // Skips one value, iteratively (any depth, no recursion): grammar only; UTF-8, surrogate
  // pairing, number range and depth are not checked.
  Result<void> skip_value();

  // Reads one value into a tree, with the levels left below depth(); a later duplicate key
  // replaces the earlier value.
  Result<Value> read_value();

  // After the top-level value: only whitespace may follow, else "trailing characters".
  Result<void> finish();

  // The data error for a value of the wrong kind: reads the value that is there (a scalar is
  // consumed; an array or object only peeked) and returns "invalid type: {found}, expected
  // {expected}" at the end of a scalar or before the bracket. When the value itself is
  // malformed, that syntax error is returned instead.
  AppError unexpected(std::string_view expected);

  // Errors at a point: after `consumed` bytes, at the current offset (the end of what was just
  // read), or at the next byte (peeked, 1-based column; the end of input when there is none).
  AppError error_after(std::size_t consumed, std::string message) const;
  AppError error_here(std::string message) const { return error_after(pos_, std::move(message)); }
  AppError error_at_next(std::string message) const;

 private:
  void skip_whitespace() noexcept {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }
  // The steps behind the public calls. Each returns false (or -1) after storing its error,
  // which take_error() hands out; no Result is built on the way when all goes well.
  bool fail_after(std::size_t consumed, std::string_view message);
  bool fail_at_next(std::string_view message) {
    return fail_after(pos_ + 1 < text_.size() ? pos_ + 1 : text_.size(), message);
  }
  bool fail_eof(std::string_view message) { return fail_after(text_.size(), message); }
  AppError take_error();
  bool literal(std::string_view rest);
  bool number(Number& out);
  template <class Sink>
  bool string_body(Sink& out);
  bool string_body(SecretText& out);  // the same, for the tree builder
  bool hex4(std::uint32_t& unit);
  bool skip_string_body();
  bool skip_number_body();
  bool enter();
  int element();              // 1: an element follows, 0: ']' is next, -1: failed
  int key_start();            // 1: a key's opening quote was consumed, 0: '}' is next, -1: failed
  int key(std::string& out);  // 1: a key was read, 0: '}' is next, -1: failed
  // The same, with `key` viewing the text, or `scratch` for a key with escapes.
  int key_view(std::string& scratch, std::string_view& key);
  bool colon();
  bool leave_array();
  bool leave_object();
  bool found_description(std::string& found);  // for unexpected(); false: syntax error stored

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t depth_ = 0;
  bool first_ = false;  // next_element/next_key: no element read yet in the innermost container
  std::optional<AppError> error_;
};

}  // namespace kelvora::json
