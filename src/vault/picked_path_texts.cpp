#include "vault/picked_path_texts.h"

#include "core/unicode_text.h"

namespace kelvora::vault {

AppError name_as_picked(AppError error, const std::string& resolved, const std::string& picked) {
  if (resolved == picked || picked.empty()) return error;
  const bool text_error = error.kind() == AppError::Kind::Message ||
                          (error.kind() == AppError::Kind::Io && error.os_code() == 0);
  if (!text_error) return error;
  // Paths appear in texts quoted and made displayable.
  const std::string from = "'" + display_path(resolved) + "'";
  const std::string to = "'" + display_path(picked) + "'";
  std::string text = error.payload();
  bool changed = false;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
    changed = true;
  }
  if (!changed) return error;
  return error.kind() == AppError::Kind::Message ? AppError::message(std::move(text))
                                                 : AppError::io_text(std::move(text));
}

}  // namespace kelvora::vault
