#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/secret_buffer.h"

namespace kelvora::json {

class Value;

using Array = std::vector<Value>;

// Members sorted by key bytes, each key once (a later duplicate replaces the earlier value).
// Keys are plain text; string values are secret buffers, since the tree carries extension data,
// command arguments and import files.
class Object {
 public:
  using Member = std::pair<std::string, Value>;

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Inserts in key order or replaces the value of an existing key.
  void insert_or_assign(std::string key, Value value);
  // Replaces the members with `members` given in any order: sorted by key bytes, and of equal
  // keys only the last one is kept (O(n log n), for parsers).
  void assign_unordered(std::vector<Member> members);
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }
  // Defined below Value, which must be complete first (clang instantiates eagerly).
  std::size_t size() const;
  bool empty() const;

 private:
  std::vector<Member> members_;
};

// A parsed JSON value. Numbers are held as u64 (non-negative integer text that fits), i64
// (negative integer text that fits) or double (everything else, -0 included).
class Value {
 public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"  // the enumerators name the kinds, not the types
  enum class Type { Null, Bool, U64, I64, Double, String, Array, Object };
#pragma GCC diagnostic pop

  Value() = default;  // null
  static Value null() {
    return Value();
  }
  static Value boolean(bool b) {
    return Value(Storage(std::in_place_index<1>, b));
  }
  static Value u64(std::uint64_t v) {
    return Value(Storage(std::in_place_index<2>, v));
  }
  static Value i64(std::int64_t v) {
    return Value(Storage(std::in_place_index<3>, v));
  }
  static Value number(double v) {
    return Value(Storage(std::in_place_index<4>, v));
  }
  static Value string(SecretText s) {
    return Value(Storage(std::in_place_index<5>, std::move(s)));
  }
  static Value string(std::string_view s) {
    return string(SecretText(s));
  }
  static Value array(Array a = {}) {
    return Value(Storage(std::in_place_index<6>, std::move(a)));
  }
  static Value object(Object o = {}) {
    return Value(Storage(std::in_place_index<7>, std::move(o)));
  }

  Value(Value&&) noexcept = default;
  Value& operator=(Value&&) noexcept = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  // Deep copy; string values are copied into new secret buffers.
  Value clone() const;

  Type type() const {
    return static_cast<Type>(storage_.index());
  }
  bool is_null() const {
    return type() == Type::Null;
  }
  bool is_bool() const {
    return type() == Type::Bool;
  }
  bool is_string() const {
    return type() == Type::String;
  }
  bool is_array() const {
    return type() == Type::Array;
  }
  bool is_object() const {
    return type() == Type::Object;
  }
  bool is_number() const {
    return type() == Type::U64 || type() == Type::I64 || type() == Type::Double;
  }

  bool as_bool() const {
    return std::get<1>(storage_);
  }
  std::uint64_t as_u64() const {
    return std::get<2>(storage_);
  }
  std::int64_t as_i64() const {
    return std::get<3>(storage_);
  }
  double as_double() const {
    return std::get<4>(storage_);
  }
  const SecretText& as_string() const {
    return std::get<5>(storage_);
  }
  SecretText& as_string() {
    return std::get<5>(storage_);
  }
  const Array& as_array() const {
    return std::get<6>(storage_);
  }
  Array& as_array() {
    return std::get<6>(storage_);
  }
  const Object& as_object() const {
    return std::get<7>(storage_);
  }
  Object& as_object() {
    return std::get<7>(storage_);
  }

  // Object member lookup; null when this is not an object or has no such key.
  const Value* find(std::string_view key) const {
    return is_object() ? as_object().find(key) : nullptr;
  }

  // Zeroes every string value in place (member names are not touched); releases nothing.
  void wipe_strings() noexcept;

 private:
  using Storage = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double,
                               SecretText, Array, Object>;
  explicit Value(Storage storage) : storage_(std::move(storage)) {}
  Storage storage_;
};

inline std::size_t Object::size() const {
  return members_.size();
}
inline bool Object::empty() const {
  return members_.empty();
}

}  // namespace kelvora::json
