#include "core/json/tree.h"

#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/json/reader.h"

namespace kelvora::json {

namespace {

// The index of the next '"' or '\\' at or after `i`, or the text size.
std::size_t find_quote_or_backslash(std::string_view text, std::size_t i) {
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (i + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  while (i < size && text[i] != '"' && text[i] != '\\') ++i;
  return i;
}

// One quick pass over the text that counts the elements (or members) of every array and
// object, in the order of their opening brackets, so that the tree builder can give each
// container its exact size up front: no growth copies, no spare capacity, no scratch stacks.
// Only a hint: the pass checks nothing, stops below the nesting limit, and the builder still
// grows a container whose count was wrong (malformed input fails in the parse anyway). The
// pass ends with the value, so a value inside a larger text costs only its own length.
std::vector<std::uint32_t> count_elements(std::string_view text, std::uint32_t max_open) {
  std::vector<std::uint32_t> counts;
  struct Open {
    std::size_t index;
    bool has_value;
  };
  std::vector<Open> open;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case ':':
        break;
      case '"':
        if (open.empty()) return counts;  // a scalar value
        open.back().has_value = true;
        for (i = find_quote_or_backslash(text, i + 1); i < size && text[i] == '\\';) {
          i = find_quote_or_backslash(text, i + 2);
        }
        break;
      case '[':
      case '{':
        if (!open.empty()) open.back().has_value = true;
        if (open.size() >= max_open) return counts;
        open.push_back({counts.size(), false});
        counts.push_back(0);
        break;
      case ']':
      case '}':
        if (open.empty()) return counts;
        if (open.back().has_value) ++counts[open.back().index];
        open.pop_back();
        if (open.empty()) return counts;  // the value ends here
        break;
      case ',':
        if (open.empty()) return counts;
        ++counts[open.back().index];
        open.back().has_value = false;
        break;
      default:
        if (open.empty()) return counts;  // a scalar value
        open.back().has_value = true;
        break;
    }
  }
  return counts;
}

}  // namespace

Result<Value> Reader::read_value() {
  const std::vector<std::uint32_t> hints =
      count_elements(text_.substr(pos_), kMaxDepth > depth_ ? kMaxDepth - depth_ : 0);
  std::size_t opened = 0;  // containers begun so far, in text order
  auto hint = [&]() -> std::size_t { return opened < hints.size() ? hints[opened] : 0; };

  std::vector<bool> is_object;                       // per open container
  std::vector<Array> arrays;                         // the open arrays, innermost last
  std::vector<std::vector<Object::Member>> objects;  // the open objects, innermost last
  std::string key_text;
  Value result;

  // Where the next value goes: the member just begun, a new element, or the result.
  auto slot = [&]() -> Value& {
    if (is_object.empty()) return result;
    if (is_object.back()) return objects.back().back().second;
    return arrays.back().emplace_back();
  };

  while (true) {
    switch (peek()) {
      case Token::Null:
        ++pos_;
        if (!literal("ull")) return take_error();
        slot();
        break;
      case Token::True:
        ++pos_;
        if (!literal("rue")) return take_error();
        slot() = Value::boolean(true);
        break;
      case Token::False:
        ++pos_;
        if (!literal("alse")) return take_error();
        slot() = Value::boolean(false);
        break;
      case Token::Number: {
        Number n;
        if (!number(n)) return take_error();
        switch (n.kind) {
          case Number::Kind::U64:
            slot() = Value::u64(n.u64);
            break;
          case Number::Kind::I64:
            slot() = Value::i64(n.i64);
            break;
          case Number::Kind::Double:
            slot() = Value::number(n.f64);
            break;
        }
        break;
      }
      case Token::String: {
        ++pos_;
        SecretText text;
        if (!string_body(text)) return take_error();
        slot() = Value::string(std::move(text));
        break;
      }
      case Token::BeginArray:
        if (!enter()) return take_error();
        arrays.emplace_back().reserve(hint());
        ++opened;
        is_object.push_back(false);
        break;
      case Token::BeginObject:
        if (!enter()) return take_error();
        objects.emplace_back().reserve(hint());
        ++opened;
        is_object.push_back(true);
        break;
      case Token::EndOfInput:
      case Token::Other:
        return unexpected("a value");  // EOF or "expected value"
    }

    // Find where the next value starts, closing every container that ends here.
    while (true) {
      if (is_object.empty()) return result;
      if (is_object.back()) {
        const int more = key(key_text);
        if (more < 0) return take_error();
        if (more == 1) {
          if (!colon()) return take_error();
          objects.back().emplace_back(std::move(key_text), Value());
          key_text.clear();
          break;
        }
        if (!leave_object()) return take_error();
        Object object;
        object.assign_unordered(std::move(objects.back()));
        objects.pop_back();
        is_object.pop_back();
        slot() = Value::object(std::move(object));
      } else {
        const int more = element();
        if (more < 0) return take_error();
        if (more == 1) break;
        if (!leave_array()) return take_error();
        Array array = std::move(arrays.back());
        arrays.pop_back();
        is_object.pop_back();
        slot() = Value::array(std::move(array));
      }
    }
  }
}

Result<Value> parse_value(std::string_view text) {
  Reader reader(text);
  KELVORA_TRY_ASSIGN(Value value, reader.read_value());
  KELVORA_TRY(reader.finish());
  return value;
}

}  // namespace kelvora::json
