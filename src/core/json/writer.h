#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/secret_buffer.h"

namespace kelvora::json {

// Compact: no whitespace at all. Indented: two spaces per level, "key": value, LF between
// lines, [] and {} for empty containers, no final LF.
enum class Layout : std::uint8_t { Compact, Indented };

// Appends the writer's double form: shortest round-trip digits; fixed notation for decimal
// exponents 0..15 (".0" appended when integral) and -5..-1 ("0.000ddd"), else "d.ddde{x}" with
// no '+' and no leading zeros; 0.0 / -0.0. Non-finite values (never read) are written as null.
void append_double(double value, std::string& out);
std::string format_double(double value);

// Appends `text` as a JSON string: only '"', '\' and U+0000..U+001F are escaped (\b \t \n \f
// \r, else \u00xx in lower case); everything else as its bytes.
void append_escaped_string(std::string_view text, SecretText& out);

// A streaming writer into a secret buffer (the output may hold passwords). Calls must form one
// well-formed value: inside an object, key() before each value.
//   Writer w(Layout::Compact);
//   w.begin_object(); w.key("id"); w.string(id); w.key("n"); w.u64(5); w.end_object();
//   SecretText text = w.take();
// Writing cannot fail; it allocates as it goes.
class Writer {
 public:
  explicit Writer(Layout layout = Layout::Compact) : layout_(layout) {}
  // Writes after what `start` holds (and into its room), which stays at the front of the output.
  Writer(Layout layout, SecretText start) : layout_(layout), out_(std::move(start)) {}
  // Reserves room for `bytes` of output up front (avoids growth copies of secret text).
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);
  // A key or a string value the caller knows needs no escape (a fixed field name, a UUID or a
  // time text): written without looking for bytes to escape.
  void plain_key(std::string_view name);
  void plain_string(std::string_view text);

  void null();
  void boolean(bool value);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void number(double value);
  void string(std::string_view text);
  void string(const SecretText& text) { string(text.view()); }
  // A value that is already JSON text (a command's reply), copied in as it is.
  void written_value(std::string_view json_text);
  // A whole tree; object members come out in the tree's (key-sorted) order.
  void value(const Value& value);

  const SecretText& text() const { return out_; }
  // The bytes written so far, each final (the writer only appends after them), for a caller that
  // rewrites them where they lie once written (seals them).
  std::span<char> written() { return {out_.data(), out_.size()}; }
  SecretText take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent();
  void after_key();
  void open(char bracket);
  void close(char bracket);

  Layout layout_;
  SecretText out_;
  // Per open container: whether something was written into it (bytes, not bits: looked at and
  // set for every value).
  std::vector<std::uint8_t> has_items_;
  bool after_key_ = false;
};

// The whole tree as text.
SecretText write_value(const Value& value, Layout layout = Layout::Compact);

}  // namespace kelvora::json
