#include "shell/harness/answer_writer.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/json/writer.h"

namespace kelvora::shell::harness {

void AnswerWriter::write_ok(std::string_view id_json, std::string_view value_json) {
  // The value (a whole vault view, or a revealed password) goes out from where the dispatcher
  // wrote it, between the line's two small ends: never copied, so no second copy of a secret.
  SecretText head;
  head.reserve(id_json.size() + 16);
  head.append(std::string_view("{\"id\":"));
  head.append(id_json);
  head.append(std::string_view(",\"ok\":"));
  constexpr std::string_view kTail = "}\n";
  write_pieces({head.view(), value_json, kTail});
}

void AnswerWriter::write_err(std::string_view id_json, std::string_view text) {
  SecretText line;
  line.append(std::string_view("{\"id\":"));
  line.append(id_json);
  line.append(std::string_view(",\"err\":"));
  json::append_escaped_string(text, line);
  line.append(std::string_view("}\n"));
  write_pieces({line.view()});
}

void AnswerWriter::write_pieces(std::initializer_list<std::string_view> pieces) {
  // Straight to the descriptor: no stdio buffer keeps a copy of a secret reply. The lock keeps
  // the pieces of one line together.
  std::array<iovec, 3> vectors{};
  std::size_t count = 0;
  for (const std::string_view piece : pieces) {
    if (piece.empty() || count == vectors.size()) continue;
    vectors[count++] = iovec{const_cast<char*>(piece.data()), piece.size()};
  }
  std::lock_guard lock(output_mutex_);
  std::size_t first = 0;
  while (first < count) {
    const ssize_t n =
        ::writev(STDOUT_FILENO, vectors.data() + first, static_cast<int>(count - first));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the reader has gone; nothing more can be said
    // Step over what was written: whole pieces, then into the one cut short.
    auto left = static_cast<std::size_t>(n);
    while (first < count && left >= vectors[first].iov_len) left -= vectors[first++].iov_len;
    if (first < count) {
      vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
      vectors[first].iov_len -= left;
    }
  }
}

void AnswerWriter::call_started() {
  std::lock_guard lock(calls_mutex_);
  ++open_calls_;
}

void AnswerWriter::call_answered() {
  {
    std::lock_guard lock(calls_mutex_);
    --open_calls_;
  }
  all_answered_.notify_all();
}

void AnswerWriter::wait_for_all_answers() {
  std::unique_lock lock(calls_mutex_);
  all_answered_.wait(lock, [this] { return open_calls_ == 0; });
}

}  // namespace kelvora::shell::harness
