#pragma once

#include <cstdint>
#include <new>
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
//
// A tagged union rather than std::variant: a moved-from value becomes null, so the scratch
// stacks of a reader and every temporary are given up without a call (a moved-from buffer owns
// nothing and needs no destructor).
class Value {
 public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"  // the enumerators name the kinds, not the types
  enum class Type : std::uint8_t { Null, Bool, U64, I64, Double, String, Array, Object };
#pragma GCC diagnostic pop

  Value() noexcept {}  // null
  ~Value() {
    destroy();
  }
  static Value null() {
    return Value();
  }
  static Value boolean(bool b) {
    Value value;
    value.type_ = Type::Bool;
    value.bool_ = b;
    return value;
  }
  static Value u64(std::uint64_t v) {
    Value value;
    value.type_ = Type::U64;
    value.u64_ = v;
    return value;
  }
  static Value i64(std::int64_t v) {
    Value value;
    value.type_ = Type::I64;
    value.i64_ = v;
    return value;
  }
  static Value number(double v) {
    Value value;
    value.type_ = Type::Double;
    value.double_ = v;
    return value;
  }
  static Value string(SecretText s) {
    Value value;
    value.become_string() = std::move(s);
    return value;
  }
  static Value string(std::string_view s) {
    return string(SecretText(s));
  }
  static Value array(Array a = {}) {
    Value value;
    value.become_array() = std::move(a);
    return value;
  }
  static Value object(Object o = {});

  Value(Value&& other) noexcept {
    take(other);
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      destroy();
      take(other);
    }
    return *this;
  }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  // Deep copy; string values are copied into new secret buffers.
  Value clone() const;

  Type type() const {
    return type_;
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

  // Each throws std::bad_variant_access when the value is of another kind.
  bool as_bool() const {
    expect(Type::Bool);
    return bool_;
  }
  std::uint64_t as_u64() const {
    expect(Type::U64);
    return u64_;
  }
  std::int64_t as_i64() const {
    expect(Type::I64);
    return i64_;
  }
  double as_double() const {
    expect(Type::Double);
    return double_;
  }
  const SecretText& as_string() const {
    expect(Type::String);
    return string_;
  }
  SecretText& as_string() {
    expect(Type::String);
    return string_;
  }
  const Array& as_array() const {
    expect(Type::Array);
    return array_;
  }
  Array& as_array() {
    expect(Type::Array);
    return array_;
  }
  const Object& as_object() const;
  Object& as_object();

  // Object member lookup; null when this is not an object or has no such key.
  const Value* find(std::string_view key) const;

  // Zeroes every string value in place (member names are not touched); releases nothing.
  void wipe_strings() noexcept;

 private:
  friend class Reader;  // builds values in place

  void expect(Type type) const {
    if (type_ != type) throw std::bad_variant_access();
  }
  // The value (null, or moved from) becomes an empty container or string, returned to be
  // filled where it stands.
  SecretText& become_string() noexcept {
    type_ = Type::String;
    return *new (&string_) SecretText();
  }
  Array& become_array() noexcept {
    type_ = Type::Array;
    return *new (&array_) Array();
  }
  Object& become_object() noexcept;
  void take(Value& other) noexcept;
  void destroy() noexcept;

  Type type_ = Type::Null;
  union {
    bool bool_;
    std::uint64_t u64_;
    std::int64_t i64_;
    double double_;
    SecretText string_;
    Array array_;
    Object object_;
  };
};

inline std::size_t Object::size() const {
  return members_.size();
}
inline bool Object::empty() const {
  return members_.empty();
}

inline Value Value::object(Object o) {
  Value value;
  value.become_object() = std::move(o);
  return value;
}
inline const Object& Value::as_object() const {
  expect(Type::Object);
  return object_;
}
inline Object& Value::as_object() {
  expect(Type::Object);
  return object_;
}
inline const Value* Value::find(std::string_view key) const {
  return is_object() ? as_object().find(key) : nullptr;
}
inline Object& Value::become_object() noexcept {
  type_ = Type::Object;
  return *new (&object_) Object();
}
inline void Value::take(Value& other) noexcept {
  type_ = other.type_;
  switch (type_) {
    case Type::Null:
      return;
    case Type::Bool:
      bool_ = other.bool_;
      return;
    case Type::U64:
      u64_ = other.u64_;
      return;
    case Type::I64:
      i64_ = other.i64_;
      return;
    case Type::Double:
      double_ = other.double_;
      return;
    case Type::String:
      new (&string_) SecretText(std::move(other.string_));
      break;
    case Type::Array:
      new (&array_) Array(std::move(other.array_));
      break;
    case Type::Object:
      new (&object_) Object(std::move(other.object_));
      break;
  }
  other.type_ = Type::Null;
}
inline void Value::destroy() noexcept {
  switch (type_) {
    case Type::String:
      string_.~SecretText();
      break;
    case Type::Array:
      array_.~Array();
      break;
    case Type::Object:
      object_.~Object();
      break;
    default:
      break;
  }
  type_ = Type::Null;
}

}  // namespace kelvora::json
