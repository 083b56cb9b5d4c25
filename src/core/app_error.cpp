#include "core/app_error.h"

#include <fmt/format.h>

#include "platform/system_error.h"

namespace kelvora {

AppError AppError::message(std::string text) { return AppError(Kind::Message, std::move(text)); }

AppError AppError::io_code(int os_code) {
  AppError error(Kind::Io, platform::system_error_message(os_code));
  error.os_code_ = os_code;
  return error;
}

AppError AppError::io_text(std::string text) { return AppError(Kind::Io, std::move(text)); }

AppError AppError::json(std::string message, std::uint64_t line, std::uint64_t column) {
  AppError error(Kind::Json, std::move(message));
  error.line_ = line;
  error.column_ = column;
  return error;
}

void write_error_text(const AppError& error, std::string& sink) {
  switch (error.kind()) {
    case AppError::Kind::Message:
      sink += error.payload();
      return;
    case AppError::Kind::Io:
      if (error.os_code() != 0) {
        fmt::format_to(std::back_inserter(sink), "{} (os error {})", error.payload(),
                       error.os_code());
      } else {
        sink += error.payload();
      }
      return;
    case AppError::Kind::Json:
      if (error.line() != 0) {
        fmt::format_to(std::back_inserter(sink), "{} at line {} column {}", error.payload(),
                       error.line(), error.column());
      } else {
        sink += error.payload();
      }
      return;
  }
}

std::string error_text(const AppError& error) {
  std::string text;
  write_error_text(error, text);
  return text;
}

std::string diagnostic_text(const AppError& error) {
  switch (error.kind()) {
    case AppError::Kind::Message:
      return fmt::format("Message({:?})", error.payload());
    case AppError::Kind::Io:
      return fmt::format("Io({:?}, code {})", error.payload(), error.os_code());
    case AppError::Kind::Json:
      return fmt::format("Json({:?}, line {}, column {})", error.payload(), error.line(),
                         error.column());
  }
  return "Unknown";
}

}  // namespace kelvora
