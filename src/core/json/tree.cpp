#include "core/json/tree.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/json/reader.h"

namespace kelvora::json {

namespace {

using Member = Object::Member;

// Byte order of keys; most keys of a record differ in their first byte already.
inline bool key_less(const std::string& a, const std::string& b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return std::string_view(a) < std::string_view(b);
}

// The members [first, last) of a scratch stack, in key order with only the last of each repeated
// key, moved into storage of exactly their count. Sorting works on indices, so each member is
// moved once; objects of a dozen keys (records) use an insertion sort with no scratch buffer.
std::vector<Member> sorted_members(std::vector<Member>& scratch, std::size_t first) {
  const std::size_t count = scratch.size() - first;
  Member* const members = scratch.data() + first;
  bool ordered = true;
  for (std::size_t i = 1; i < count && ordered; ++i) {
    ordered = key_less(members[i - 1].first, members[i].first);
  }
  std::vector<Member> out;
  if (ordered) {
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(std::move(members[i]));
    return out;
  }
  constexpr std::size_t kSmall = 32;
  std::uint32_t small_order[kSmall];
  std::vector<std::uint32_t> large_order;
  std::uint32_t* order = small_order;
  if (count > kSmall) {
    large_order.resize(count);
    order = large_order.data();
  }
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  auto less = [&](std::uint32_t a, std::uint32_t b) {
    return key_less(members[a].first, members[b].first);
  };
  if (count <= kSmall) {
    for (std::size_t i = 1; i < count; ++i) {  // stable
      const std::uint32_t moving = order[i];
      std::size_t j = i;
      for (; j > 0 && less(moving, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = moving;
    }
  } else {
    std::stable_sort(order, order + count, less);
  }
  // Of each run of equal keys, the last (stable order: the one given last) is kept.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 1 < count && members[order[i + 1]].first == members[order[i]].first) continue;
    order[kept++] = order[i];
  }
  out.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) out.push_back(std::move(members[order[i]]));
  return out;
}

}  // namespace

Result<Value> Reader::read_value() {
  // The values of every open container wait on two scratch stacks, innermost last; a container
  // that closes moves its own into storage of their exact count, so each container costs one
  // allocation and no growth, and nothing has to count the elements ahead.
  struct Open {
    bool is_object;
    std::size_t first;  // index of its first value on its stack
  };
  std::vector<Open> open;
  std::vector<Value> elements;
  std::vector<Member> members;
  std::string key_text;
  Value result;

  // Where the next value goes: the member just begun, a new element, or the result.
  // A scalar in an object is pushed with its key; a container's member was pushed when it
  // opened (its key must wait there) and gets its value when it closes.
  auto place = [&](Value&& value) {
    if (open.empty()) {
      result = std::move(value);
    } else if (open.back().is_object) {
      members.emplace_back(std::move(key_text), std::move(value));
    } else {
      elements.push_back(std::move(value));
    }
  };
  auto place_container = [&](Value&& value) {
    if (open.empty()) {
      result = std::move(value);
    } else if (open.back().is_object) {
      members.back().second = std::move(value);
    } else {
      elements.push_back(std::move(value));
    }
  };
  auto begin_member = [&]() {
    if (!open.empty() && open.back().is_object) members.emplace_back(std::move(key_text), Value());
  };

  while (true) {
    switch (peek()) {
      case Token::Null:
        ++pos_;
        if (!literal("ull")) return take_error();
        place(Value());
        break;
      case Token::True:
        ++pos_;
        if (!literal("rue")) return take_error();
        place(Value::boolean(true));
        break;
      case Token::False:
        ++pos_;
        if (!literal("alse")) return take_error();
        place(Value::boolean(false));
        break;
      case Token::Number: {
        Number n;
        if (!number(n)) return take_error();
        switch (n.kind) {
          case Number::Kind::U64:
            place(Value::u64(n.u64));
            break;
          case Number::Kind::I64:
            place(Value::i64(n.i64));
            break;
          case Number::Kind::Double:
            place(Value::number(n.f64));
            break;
        }
        break;
      }
      case Token::String: {
        ++pos_;
        SecretText text;
        if (!string_body(text)) return take_error();
        place(Value::string(std::move(text)));
        break;
      }
      case Token::BeginArray:
        if (!enter()) return take_error();
        begin_member();
        open.push_back({false, elements.size()});
        break;
      case Token::BeginObject:
        if (!enter()) return take_error();
        begin_member();
        open.push_back({true, members.size()});
        break;
      case Token::EndOfInput:
      case Token::Other:
        return unexpected("a value");  // EOF or "expected value"
    }

    // Find where the next value starts, closing every container that ends here.
    while (true) {
      if (open.empty()) return result;
      const Open innermost = open.back();
      if (innermost.is_object) {
        const int more = key(key_text);
        if (more < 0) return take_error();
        if (more == 1) {
          if (!colon()) return take_error();
          break;
        }
        if (!leave_object()) return take_error();
        Object object;
        object.members() = sorted_members(members, innermost.first);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(innermost.first),
                      members.end());
        open.pop_back();
        place_container(Value::object(std::move(object)));
      } else {
        const int more = element();
        if (more < 0) return take_error();
        if (more == 1) break;
        if (!leave_array()) return take_error();
        const auto first = elements.begin() + static_cast<std::ptrdiff_t>(innermost.first);
        Array array(std::make_move_iterator(first), std::make_move_iterator(elements.end()));
        elements.erase(first, elements.end());
        open.pop_back();
        place_container(Value::array(std::move(array)));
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
