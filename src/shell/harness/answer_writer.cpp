#include "shell/harness/answer_writer.h"

#include <unistd.h>

#include <cerrno>

#include "core/json/writer.h"

namespace kelvora::shell::harness {

void AnswerWriter::write_ok(std::string_view id_json, std::string_view value_json) {
  // The value may hold secrets (a revealed password), so the line is built in a secret buffer.
  SecretText line;
  line.reserve(id_json.size() + value_json.size() + 16);
  line.append(std::string_view("{\"id\":"));
  line.append(id_json);
  line.append(std::string_view(",\"ok\":"));
  line.append(value_json);
  line.push_back('}');
  write_line(line);
}

void AnswerWriter::write_err(std::string_view id_json, std::string_view text) {
  SecretText line;
  line.append(std::string_view("{\"id\":"));
  line.append(id_json);
  line.append(std::string_view(",\"err\":"));
  json::append_escaped_string(text, line);
  line.push_back('}');
  write_line(line);
}

void AnswerWriter::write_line(SecretText& line) {
  // Straight to the descriptor: no stdio buffer keeps a copy of a secret reply.
  line.push_back('\n');
  std::lock_guard lock(output_mutex_);
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the reader has gone; nothing more can be said
    written += static_cast<std::size_t>(n);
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
