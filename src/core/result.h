#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/app_error.h"

namespace kelvora {

// A value or the AppError that prevented it. Errors are values; nothing here throws.
template <class T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, AppError>);

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}         // NOLINT
  Result(AppError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const AppError& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }
  AppError&& error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

 private:
  std::variant<T, AppError> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(AppError error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const AppError& error() const& {
    assert(error_.has_value());
    return *error_;
  }
  AppError&& error() && {
    assert(error_.has_value());
    return std::move(*error_);
  }

 private:
  // Empty on success, so success builds nothing.
  std::optional<AppError> error_;
};

inline Result<void> success() {
  return {};
}

}  // namespace kelvora

#define KELVORA_CONCAT_INNER(a, b) a##b
#define KELVORA_CONCAT(a, b) KELVORA_CONCAT_INNER(a, b)

// Returns the error of a Result<void> expression from the enclosing function.
#define KELVORA_TRY(expr)                            \
  do {                                               \
    auto kelvora_try_result_ = (expr);               \
    if (!kelvora_try_result_.ok()) {                 \
      return std::move(kelvora_try_result_).error(); \
    }                                                \
  } while (false)

// Declares `decl` from the value of a Result expression, or returns its error.
#define KELVORA_TRY_ASSIGN(decl, expr) \
  KELVORA_TRY_ASSIGN_IMPL(KELVORA_CONCAT(kelvora_try_, __LINE__), decl, expr)
#define KELVORA_TRY_ASSIGN_IMPL(tmp, decl, expr) \
  auto tmp = (expr);                             \
  if (!tmp.ok()) {                               \
    return std::move(tmp).error();               \
  }                                              \
  decl = std::move(tmp).value()
