#include "shell/harness/line_reader.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/secure_memory.h"

namespace kelvora::shell::harness {

namespace {

SecretText take_line(SecretText& pending, std::size_t length, std::size_t consumed) {
  std::size_t end = length;
  if (end > 0 && pending[end - 1] == '\r') --end;
  SecretText line(pending.data(), end);
  SecretText rest(pending.data() + consumed, pending.size() - consumed);
  pending = std::move(rest);
  return line;
}

}  // namespace

std::optional<SecretText> LineReader::next() {
  for (;;) {
    const void* newline =
        pending_.empty() ? nullptr : std::memchr(pending_.data(), '\n', pending_.size());
    if (newline != nullptr) {
      const auto length =
          static_cast<std::size_t>(static_cast<const char*>(newline) - pending_.data());
      return take_line(pending_, length, length + 1);
    }
    if (at_end_) {
      if (pending_.empty()) return std::nullopt;
      return take_line(pending_, pending_.size(), pending_.size());
    }
    std::array<char, 4096> chunk;
    const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      at_end_ = true;
    } else {
      pending_.append(chunk.data(), static_cast<std::size_t>(n));
    }
    secure_zero(chunk.data(), chunk.size());
  }
}

}  // namespace kelvora::shell::harness
