#include "core/json/tree.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/json/reader.h"

namespace kelvora::json {

namespace {

using Member = Object::Member;

// The first eight bytes of a key as a big-endian number, zero-padded: where two keys' prefixes
// differ, they order the keys as their bytes do (a key that ends sooner pads with 0, below any
// byte the other has there), so only keys that share eight bytes are compared in full.
inline std::uint64_t key_prefix(const std::string& key) {
  std::uint64_t prefix = 0;
  std::memcpy(&prefix, key.data(), std::min<std::size_t>(key.size(), sizeof prefix));
  if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
  return prefix;
}

constexpr std::size_t kSmall = 32;

// Room for `count` values while one object is sorted: on the stack for record-sized objects.
template <class T>
class SortScratch {
 public:
  explicit SortScratch(std::size_t count) {
    if (count > kSmall) {
      large_.resize(count);
      data_ = large_.data();
    }
  }
  T& operator[](std::size_t i) { return data_[i]; }
  T* data() { return data_; }

 private:
  T small_[kSmall];
  std::vector<T> large_;
  T* data_ = small_;
};

// The members [first, last) of a scratch stack, in key order with only the last of each repeated
// key, moved into storage of exactly their count. Sorting works on indices, so each member is
// moved once; objects of a few dozen keys (records) use an insertion sort with no scratch buffer.
std::vector<Member> sorted_members(std::vector<Member>& scratch, std::size_t first) {
  const std::size_t count = scratch.size() - first;
  Member* const members = scratch.data() + first;
  SortScratch<std::uint64_t> prefixes(count);
  for (std::size_t i = 0; i < count; ++i) prefixes[i] = key_prefix(members[i].first);
  auto less = [&](std::uint32_t a, std::uint32_t b) {
    if (prefixes[a] != prefixes[b]) return prefixes[a] < prefixes[b];
    return std::string_view(members[a].first) < std::string_view(members[b].first);
  };
  auto same = [&](std::uint32_t a, std::uint32_t b) {
    return prefixes[a] == prefixes[b] && members[a].first == members[b].first;
  };

  bool ordered = true;
  for (std::size_t i = 1; i < count && ordered; ++i) {
    ordered = less(static_cast<std::uint32_t>(i - 1), static_cast<std::uint32_t>(i));
  }
  std::vector<Member> out;
  if (ordered) {
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(std::move(members[i]));
    return out;
  }
  SortScratch<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  if (count <= kSmall) {
    for (std::size_t i = 1; i < count; ++i) {  // stable
      const std::uint32_t moving = order[i];
      std::size_t j = i;
      for (; j > 0 && less(moving, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = moving;
    }
  } else {
    std::stable_sort(order.data(), order.data() + count, less);
  }
  // Of each run of equal keys, the last (stable order: the one given last) is kept.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 1 < count && same(order[i + 1], order[i])) continue;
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
  std::string key_scratch;  // a key with escapes, decoded
  std::string_view key_text;
  Value result;

  // Where a value goes: a member with the key just read, a new element, or the result. A
  // scalar is read into its place; a container's place is taken when it opens (an object's
  // member, so that its key is kept before the keys inside are read) or when it closes.
  auto scalar_place = [&]() -> Value& {
    if (open.empty()) return result;
    if (open.back().is_object) {
      return members
          .emplace_back(std::piecewise_construct, std::forward_as_tuple(key_text),
                        std::forward_as_tuple())
          .second;
    }
    return elements.emplace_back();
  };
  auto begin_member = [&]() {
    if (!open.empty() && open.back().is_object) {
      members.emplace_back(std::piecewise_construct, std::forward_as_tuple(key_text),
                           std::forward_as_tuple());
    }
  };
  auto container_place = [&]() -> Value& {
    if (open.empty()) return result;
    if (open.back().is_object) return members.back().second;
    return elements.emplace_back();
  };

  while (true) {
    switch (peek()) {
      case Token::Null:
        ++pos_;
        if (!literal("ull")) return take_error();
        scalar_place();
        break;
      case Token::True:
        ++pos_;
        if (!literal("rue")) return take_error();
        scalar_place() = Value::boolean(true);
        break;
      case Token::False:
        ++pos_;
        if (!literal("alse")) return take_error();
        scalar_place() = Value::boolean(false);
        break;
      case Token::Number: {
        Number n;
        if (!number(n)) return take_error();
        switch (n.kind) {
          case Number::Kind::U64:
            scalar_place() = Value::u64(n.u64);
            break;
          case Number::Kind::I64:
            scalar_place() = Value::i64(n.i64);
            break;
          case Number::Kind::Double:
            scalar_place() = Value::number(n.f64);
            break;
        }
        break;
      }
      case Token::String:
        ++pos_;
        if (!string_body(scalar_place().become_string())) return take_error();
        break;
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
        const int more = key_view(key_scratch, key_text);
        if (more < 0) return take_error();
        if (more == 1) {
          if (!colon()) return take_error();
          break;
        }
        if (!leave_object()) return take_error();
        std::vector<Member> sorted = sorted_members(members, innermost.first);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(innermost.first),
                      members.end());
        open.pop_back();
        container_place().become_object().members() = std::move(sorted);
      } else {
        const int more = element();
        if (more < 0) return take_error();
        if (more == 1) break;
        if (!leave_array()) return take_error();
        const auto first = elements.begin() + static_cast<std::ptrdiff_t>(innermost.first);
        Array array(std::make_move_iterator(first), std::make_move_iterator(elements.end()));
        elements.erase(first, elements.end());
        open.pop_back();
        container_place().become_array() = std::move(array);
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
