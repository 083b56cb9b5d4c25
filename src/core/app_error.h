#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora {

// The one error type of the back end. Every failure becomes exactly one text for the page.
class AppError {
 public:
  enum class Kind { Message, Io, Json };

  // A ready text, shown byte for byte.
  static AppError message(std::string text);
  // A system error by its errno value; shown as the system text and " (os error N)".
  static AppError io_code(int os_code);
  // A system error without a code, carrying its own description.
  static AppError io_text(std::string text);
  // A JSON error; line 0 means the error has no position.
  static AppError json(std::string message, std::uint64_t line = 0, std::uint64_t column = 0);

  Kind kind() const { return kind_; }
  // Message text, Io description (without code) or JSON message (without position).
  const std::string& payload() const { return text_; }
  // The errno value of an Io error with a code, else 0.
  int os_code() const { return os_code_; }
  std::uint64_t line() const { return line_; }
  std::uint64_t column() const { return column_; }

  bool operator==(const AppError&) const = default;

 private:
  AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
  int os_code_ = 0;
  std::uint64_t line_ = 0;
  std::uint64_t column_ = 0;
};

// The text form that a command returns to the page.
std::string error_text(const AppError& error);
// Appends the same text form to a sink.
void write_error_text(const AppError& error, std::string& sink);
// Variant name with the payload in parentheses; never reaches the page.
std::string diagnostic_text(const AppError& error);

}  // namespace kelvora
