#include "shell/harness/request_lines.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/json/tree.h"
#include "core/json/writer.h"
#include "core/timestamp.h"
#include "shell/dispatcher.h"
#include "shell/task_pool.h"

namespace kelvora::shell::harness {

namespace {

constexpr std::string_view kNoId = "null";

// Answers one command call with an answer line.
class LineReplySink final : public ReplySink {
 public:
  LineReplySink(std::string id, AnswerWriter& writer) : id_(std::move(id)), writer_(writer) {}
  void resolve(SecretText reply_json) override {
    writer_.write_ok(id_, reply_json.view());
    writer_.call_answered();
  }
  void reject(std::string error_text) override {
    writer_.write_err(id_, error_text);
    writer_.call_answered();
  }

 private:
  std::string id_;
  AnswerWriter& writer_;
};

bool is_blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The id as JSON text, when it is an integer.
std::optional<std::string> id_text(const json::Object& request) {
  const json::Value* id = request.find("id");
  if (id == nullptr) return std::nullopt;
  if (id->type() == json::Value::Type::U64) return std::to_string(id->as_u64());
  if (id->type() == json::Value::Type::I64) return std::to_string(id->as_i64());
  return std::nullopt;
}

// The string under `key`, the fallback when absent, or none when it is not a string.
std::optional<std::string_view> text_or(const json::Object& request, std::string_view key,
                                        std::string_view fallback) {
  const json::Value* value = request.find(key);
  if (value == nullptr) return fallback;
  if (!value->is_string()) return std::nullopt;
  return value->as_string().view();
}

}  // namespace

void RequestLines::handle(const SecretText& line) {
  if (is_blank(line.view())) return;
  Result<json::Value> parsed = json::parse_value(line.view());
  if (!parsed.ok()) {
    writer_.write_err(kNoId, "harness: the line is not JSON: " + error_text(parsed.error()));
    return;
  }
  if (!parsed->is_object()) {
    writer_.write_err(kNoId, "harness: a line must be a JSON object");
    return;
  }
  json::Object& request = parsed->as_object();
  const std::optional<std::string> id = id_text(request);
  if (!id) {
    writer_.write_err(kNoId, "harness: a line needs an integer \"id\"");
    return;
  }
  const bool has_cmd = request.find("cmd") != nullptr;
  const bool has_ctl = request.find("ctl") != nullptr;
  if (has_cmd == has_ctl) {
    writer_.write_err(*id, has_cmd ? "harness: a line has either \"cmd\" or \"ctl\", not both"
                                   : "harness: a line needs \"cmd\" or \"ctl\"");
    return;
  }
  if (has_cmd) {
    handle_command(*id, request);
  } else {
    handle_control(*id, request);
  }
}

void RequestLines::handle_command(const std::string& id, json::Object& request) {
  const json::Value* command = request.find("cmd");
  if (!command->is_string()) {
    writer_.write_err(id, "harness: \"cmd\" must be a string");
    return;
  }
  const std::optional<std::string_view> window = text_or(request, "window", "main");
  const std::optional<std::string_view> origin = text_or(request, "origin", "kelvora://localhost");
  if (!window || !origin) {
    writer_.write_err(id, "harness: \"window\" and \"origin\" must be strings");
    return;
  }
  // The shell receives the arguments as JSON text and hands that text on.
  SecretText payload;
  if (const json::Value* args = request.find("args"); args != nullptr) {
    payload = json::write_value(*args);
  } else {
    payload.append(std::string_view("{}"));
  }

  const std::string_view name = command->as_string().view();
  writer_.call_started();
  serve_bridge_call(context_, BridgeCall{*window, *origin, name, std::move(payload)},
                    Replier(name, std::make_unique<LineReplySink>(id, writer_)));
}

void RequestLines::handle_control(const std::string& id, json::Object& request) {
  const json::Value* control = request.find("ctl");
  if (!control->is_string()) {
    writer_.write_err(id, "harness: \"ctl\" must be a string");
    return;
  }
  const std::string_view name = control->as_string().view();
  if (name == "dialogs") {
    control_dialogs(id, request);
  } else if (name == "release") {
    host_.scripted_dialogs().release_held();
    writer_.write_ok(id, "null");
  } else if (name == "asked") {
    writer_.write_ok(id, host_.scripted_dialogs().take_asked().view());
  } else if (name == "clipboard") {
    control_clipboard(id, request);
  } else if (name == "opened") {
    control_opened(id);
  } else if (name == "clock") {
    control_clock(id, request);
  } else if (name == "settle") {
    // For memory checks: every task has ended and scrubbed its stack before this answers.
    context_.tasks.wait_idle();
    writer_.write_ok(id, "null");
  } else {
    writer_.write_err(id, "harness: unknown control \"" + std::string(name) + "\"");
  }
}

void RequestLines::control_dialogs(const std::string& id, json::Object& request) {
  const json::Value* answers = request.find("answers");
  if (answers == nullptr || !answers->is_array()) {
    writer_.write_err(id, "harness: \"answers\" must be a list of dialog answers");
    return;
  }
  std::vector<DialogAnswer> queued;
  for (const json::Value& item : answers->as_array()) {
    const json::Value* path = item.find("path");
    const json::Value* cancel = item.find("cancel");
    const json::Value* yes = item.find("yes");
    const json::Value* hold = item.find("hold");
    const int given = (path != nullptr) + (cancel != nullptr) + (yes != nullptr);
    DialogAnswer answer;
    if (!item.is_object() || given != 1) {
      writer_.write_err(id,
                        "harness: each dialog answer is an object with exactly one of "
                        "\"path\", \"cancel\" or \"yes\"");
      return;
    }
    if (path != nullptr) {
      if (!path->is_string()) {
        writer_.write_err(id, "harness: \"path\" must be a string");
        return;
      }
      answer.kind = DialogAnswer::Kind::Path;
      answer.path = std::string(path->as_string().view());
    } else if (cancel != nullptr) {
      if (!cancel->is_bool() || !cancel->as_bool()) {
        writer_.write_err(id, "harness: \"cancel\" must be true");
        return;
      }
      answer.kind = DialogAnswer::Kind::Cancel;
    } else {
      if (!yes->is_bool()) {
        writer_.write_err(id, "harness: \"yes\" must be true or false");
        return;
      }
      answer.kind = yes->as_bool() ? DialogAnswer::Kind::Yes : DialogAnswer::Kind::No;
    }
    if (hold != nullptr) {
      if (!hold->is_bool()) {
        writer_.write_err(id, "harness: \"hold\" must be true or false");
        return;
      }
      answer.hold = hold->as_bool();
    }
    queued.push_back(std::move(answer));
  }
  host_.scripted_dialogs().queue(std::move(queued));
  writer_.write_ok(id, "null");
}

void RequestLines::control_clipboard(const std::string& id, json::Object& request) {
  if (json::Value* set = request.find("set"); set != nullptr) {
    if (!set->is_string()) {
      writer_.write_err(id, "harness: \"set\" must be a string");
      return;
    }
    host_.scripted_clipboard().set(std::move(set->as_string()));
    writer_.write_ok(id, "null");
    return;
  }
  std::optional<SecretText> content = host_.scripted_clipboard().read();
  if (!content) {
    writer_.write_ok(id, "null");
    return;
  }
  json::Writer value;
  value.string(*content);
  writer_.write_ok(id, value.text().view());
}

void RequestLines::control_opened(const std::string& id) {
  json::Writer list;
  list.begin_array();
  for (const std::string& uri : host_.scripted_browser().opened()) list.string(uri);
  list.end_array();
  writer_.write_ok(id, list.text().view());
}

void RequestLines::control_clock(const std::string& id, json::Object& request) {
  const json::Value* now = request.find("now");
  const json::Value* advance = request.find("advance");
  if ((now == nullptr) == (advance == nullptr)) {
    writer_.write_err(id, "harness: \"clock\" needs exactly one of \"now\" or \"advance\"");
    return;
  }
  if (now != nullptr) {
    if (!now->is_string()) {
      writer_.write_err(id, "harness: \"now\" must be an RFC 3339 time");
      return;
    }
    Result<Timestamp> time = parse_rfc3339(now->as_string().view());
    if (!time.ok()) {
      writer_.write_err(id,
                        "harness: \"now\" is not an RFC 3339 time: " + error_text(time.error()));
      return;
    }
    host_.scripted_clock().set(time.value());
    writer_.write_ok(id, "null");
    return;
  }
  if (advance->type() != json::Value::Type::U64) {
    writer_.write_err(id, "harness: \"advance\" must be a whole number of seconds, 0 or more");
    return;
  }
  host_.scripted_clock().advance(advance->as_u64());
  host_.timers().advance(advance->as_u64());
  writer_.write_ok(id, "null");
}

}  // namespace kelvora::shell::harness
