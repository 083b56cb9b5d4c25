#pragma once

#include <string>

#include "core/json/value.h"
#include "core/secret_buffer.h"
#include "shell/command.h"
#include "shell/harness/answer_writer.h"
#include "shell/harness/harness_host.h"

namespace kelvora::shell::harness {

// Serves one input line: a command call (handed to the bridge exactly as the shell hands it on)
// or a control line (answered at once). A malformed line is answered with a "harness: ..."
// error and changes nothing.
class RequestLines {
 public:
  RequestLines(CommandContext context, HarnessHost& host, AnswerWriter& writer)
      : context_(context), host_(host), writer_(writer) {}

  void handle(const SecretText& line);

 private:
  void handle_command(const std::string& id, json::Object& request);
  void handle_control(const std::string& id, json::Object& request);
  void control_dialogs(const std::string& id, json::Object& request);
  void control_clipboard(const std::string& id, json::Object& request);
  void control_opened(const std::string& id);
  void control_clock(const std::string& id, json::Object& request);

  CommandContext context_;
  HarnessHost& host_;
  AnswerWriter& writer_;
};

}  // namespace kelvora::shell::harness
