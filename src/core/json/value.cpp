#include "core/json/value.h"

#include <algorithm>

namespace kelvora::json {

namespace {

auto key_less = [](const Object::Member& member, std::string_view key) {
  return std::string_view(member.first) < key;
};

}  // namespace

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

Value* Object::find(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

void Object::insert_or_assign(std::string key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), key_less);
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return;
  }
  members_.emplace(it, std::move(key), std::move(value));
}

void Object::assign_unordered(std::vector<Member> members) {
  // Already ordered without duplicates (as the writer leaves it): nothing to do.
  bool ordered = true;
  for (std::size_t i = 1; i < members.size() && ordered; ++i) {
    ordered = members[i - 1].first < members[i].first;
  }
  if (!ordered) {
    if (members.size() <= 16) {
      // Records have a dozen keys: an insertion sort in place (stable, no scratch buffer).
      for (std::size_t i = 1; i < members.size(); ++i) {
        if (!(members[i].first < members[i - 1].first)) continue;
        Member moving = std::move(members[i]);
        std::size_t j = i;
        for (; j > 0 && moving.first < members[j - 1].first; --j) {
          members[j] = std::move(members[j - 1]);
        }
        members[j] = std::move(moving);
      }
    } else {
      std::stable_sort(members.begin(), members.end(),
                       [](const Member& a, const Member& b) { return a.first < b.first; });
    }
    // Keep the last of each run of equal keys.
    std::size_t out = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
      if (out != i) members[out] = std::move(members[i]);
      ++out;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
  }
  members_ = std::move(members);
}

Value Value::clone() const {
  switch (type()) {
    case Type::Null:
      return Value();
    case Type::Bool:
      return boolean(as_bool());
    case Type::U64:
      return u64(as_u64());
    case Type::I64:
      return i64(as_i64());
    case Type::Double:
      return number(as_double());
    case Type::String:
      return string(as_string().clone());
    case Type::Array: {
      Array copy;
      copy.reserve(as_array().size());
      for (const Value& element : as_array()) copy.push_back(element.clone());
      return array(std::move(copy));
    }
    case Type::Object: {
      std::vector<Object::Member> members;
      members.reserve(as_object().size());
      for (const auto& [key, member] : as_object().members()) {
        members.emplace_back(key, member.clone());
      }
      Object copy;
      copy.members() = std::move(members);  // already in key order
      return object(std::move(copy));
    }
  }
  return Value();
}

void Value::wipe_strings() noexcept {
  switch (type()) {
    case Type::String:
      as_string().clear();
      return;
    case Type::Array:
      for (Value& element : as_array()) element.wipe_strings();
      return;
    case Type::Object:
      for (auto& member : as_object().members()) member.second.wipe_strings();
      return;
    default:
      return;
  }
}

}  // namespace kelvora::json
