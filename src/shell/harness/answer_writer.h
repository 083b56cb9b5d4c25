#pragma once

#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/secret_buffer.h"

namespace kelvora::shell::harness {

// Writes answer lines to standard output, one whole line at a time, unbuffered, from any
// thread; and counts the command calls that still await their answer.
class AnswerWriter {
 public:
  // {"id":<id>,"ok":<json>}; `id_json` is the request's id as JSON text ("null" when it had none).
  void write_ok(std::string_view id_json, std::string_view value_json);
  // {"id":<id>,"err":"<text>"}
  void write_err(std::string_view id_json, std::string_view text);

  // A command call was handed to the dispatcher; its answer ends it.
  void call_started();
  void call_answered();
  // Blocks until every started call has been answered.
  void wait_for_all_answers();

 private:
  // Writes up to three pieces as one line, whole, under the output lock.
  void write_pieces(std::initializer_list<std::string_view> pieces);

  std::mutex output_mutex_;
  std::mutex calls_mutex_;
  std::condition_variable all_answered_;
  std::size_t open_calls_ = 0;
};

}  // namespace kelvora::shell::harness
