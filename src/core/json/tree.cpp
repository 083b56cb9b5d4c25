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
  std::string key;

  while (true) {
    Value value;
    bool opened = false;
    switch (peek()) {
      case Token::Null:
        KELVORA_TRY(read_null());
        break;
      case Token::True:
      case Token::False: {
        KELVORA_TRY_ASSIGN(const bool flag, read_bool());
        value = Value::boolean(flag);
        break;
      }
      case Token::Number: {
        KELVORA_TRY_ASSIGN(const Number number, read_number());
        switch (number.kind) {
          case Number::Kind::U64:
            value = Value::u64(number.u64);
            break;
          case Number::Kind::I64:
            value = Value::i64(number.i64);
            break;
          case Number::Kind::Double:
            value = Value::number(number.f64);
            break;
        }
        break;
      }
      case Token::String: {
        SecretText text;
        KELVORA_TRY(read_string(text));
        value = Value::string(std::move(text));
        break;
      }
      case Token::BeginArray:
        KELVORA_TRY(begin_array());
        frames.push_back({false, elements.size()});
        opened = true;
        break;
      case Token::BeginObject:
        KELVORA_TRY(begin_object());
        frames.push_back({true, members.size()});
        opened = true;
        break;
      case Token::EndOfInput:
      case Token::Other:
        return unexpected("a value");  // EOF or "expected value"
    }

    // Place the value, then close every container that ends here.
    bool have_value = !opened;
    while (true) {
      if (frames.empty()) return value;
      Frame& frame = frames.back();
      if (have_value) {
        if (frame.object) {
          members.back().second = std::move(value);
        } else {
          elements.push_back(std::move(value));
        }
        have_value = false;
      }
      if (frame.object) {
        KELVORA_TRY_ASSIGN(const bool more, next_key(key));
        if (more) {
          KELVORA_TRY(read_colon());
          members.emplace_back(std::move(key), Value());
          key = std::string();
          break;
        }
        KELVORA_TRY(end_object());
        std::vector<Object::Member> own;
        own.reserve(members.size() - frame.first);
        for (std::size_t i = frame.first; i < members.size(); ++i) {
          own.push_back(std::move(members[i]));
        }
        members.resize(frame.first);
        Object object;
        object.assign_unordered(std::move(own));
        value = Value::object(std::move(object));
      } else {
        KELVORA_TRY_ASSIGN(const bool more, next_element());
        if (more) break;
        KELVORA_TRY(end_array());
        Array own;
        own.reserve(elements.size() - frame.first);
        for (std::size_t i = frame.first; i < elements.size(); ++i) {
          own.push_back(std::move(elements[i]));
        }
        elements.resize(frame.first);
        value = Value::array(std::move(own));
      }
      frames.pop_back();
      have_value = true;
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
