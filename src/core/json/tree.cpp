#include "core/json/tree.h"

#include <string>
#include <utility>
#include <vector>

#include "core/json/reader.h"

namespace kelvora::json {

// Builds the tree without recursion. Elements and members of the open containers wait on two
// shared stacks and are moved into containers of their exact size when the container closes,
// so a large document leaves no spare capacity behind in its arrays and objects.
Result<Value> Reader::read_value() {
  struct Frame {
    bool object;
    std::size_t first;  // index of its first element/member on the matching stack
  };
  std::vector<Frame> frames;
  std::vector<Value> elements;
  std::vector<Object::Member> members;
  std::string key_text;
  Value result;

  // Where the next value goes: the member just begun, a new element, or the result.
  auto slot = [&]() -> Value& {
    if (frames.empty()) return result;
    if (frames.back().object) return members.back().second;
    return elements.emplace_back();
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
        frames.push_back({false, elements.size()});
        break;
      case Token::BeginObject:
        if (!enter()) return take_error();
        frames.push_back({true, members.size()});
        break;
      case Token::EndOfInput:
      case Token::Other:
        return unexpected("a value");  // EOF or "expected value"
    }

    // Find where the next value starts, closing every container that ends here.
    while (true) {
      if (frames.empty()) return result;
      const Frame frame = frames.back();
      if (frame.object) {
        const int more = key(key_text);
        if (more < 0) return take_error();
        if (more == 1) {
          if (!colon()) return take_error();
          members.emplace_back(std::move(key_text), Value());
          key_text.clear();
          break;
        }
        if (!leave_object()) return take_error();
        std::vector<Object::Member> own;
        own.reserve(members.size() - frame.first);
        for (std::size_t i = frame.first; i < members.size(); ++i) {
          own.push_back(std::move(members[i]));
        }
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(frame.first), members.end());
        frames.pop_back();
        Object object;
        object.assign_unordered(std::move(own));
        slot() = Value::object(std::move(object));
      } else {
        const int more = element();
        if (more < 0) return take_error();
        if (more == 1) break;
        if (!leave_array()) return take_error();
        Array own;
        own.reserve(elements.size() - frame.first);
        for (std::size_t i = frame.first; i < elements.size(); ++i) {
          own.push_back(std::move(elements[i]));
        }
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(frame.first), elements.end());
        frames.pop_back();
        slot() = Value::array(std::move(own));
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
