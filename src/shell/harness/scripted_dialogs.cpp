#include "shell/harness/scripted_dialogs.h"

#include "core/json/writer.h"

namespace kelvora::shell::harness {

namespace {

std::string_view kind_name(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::Open:
      return "open";
    case FileDialogKind::Save:
      return "save";
    case FileDialogKind::Keyfile:
      return "keyfile";
  }
  return "open";
}

SecretText describe_file_dialog(const FileDialogRequest& request) {
  json::Writer w;
  w.begin_object();
  w.key("kind");
  w.string(kind_name(request.kind));
  w.key("title");
  w.string(request.title);
  if (request.proposed_name) {
    w.key("name");
    w.string(*request.proposed_name);
  }
  if (request.filter) {
    w.key("filters");
    w.begin_array();
    w.begin_object();
    w.key("name");
    w.string(request.filter->name);
    w.key("extensions");
    w.begin_array();
    for (const std::string& extension : request.filter->extensions) w.string(extension);
    w.end_array();
    w.end_object();
    w.end_array();
  }
  w.end_object();
  return w.text().clone();
}

// The question's text holds an entry's address: its record is a secret buffer like the text.
SecretText describe_question(const std::string& title, const SecretText& text) {
  json::Writer w;
  w.begin_object();
  w.key("kind");
  w.string("question");
  w.key("title");
  w.string(title);
  w.key("text");
  w.string(text.view());
  w.end_object();
  return w.text().clone();
}

}  // namespace

void ScriptedDialogs::queue(std::vector<DialogAnswer> answers) {
  std::lock_guard lock(mutex_);
  for (DialogAnswer& answer : answers) queue_.push_back(std::move(answer));
}

void ScriptedDialogs::release_held() {
  {
    std::lock_guard lock(mutex_);
    ++release_count_;
  }
  released_.notify_all();
}

void ScriptedDialogs::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  released_.notify_all();
}

SecretText ScriptedDialogs::take_asked() {
  std::vector<SecretText> asked;
  {
    std::lock_guard lock(mutex_);
    asked.swap(asked_);
  }
  SecretText out("[");
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (i != 0) out.append(",");
    out.append(asked[i].view());
  }
  out.append("]");
  return out;
}

DialogAnswer ScriptedDialogs::show(SecretText asked_json) {
  std::unique_lock lock(mutex_);
  asked_.push_back(std::move(asked_json));
  DialogAnswer answer;  // none queued: cancelled, or no
  if (!queue_.empty()) {
    answer = std::move(queue_.front());
    queue_.pop_front();
  }
  if (answer.hold) {
    const std::uint64_t held_at = release_count_;
    released_.wait(lock, [&] { return closed_ || release_count_ != held_at; });
  }
  return answer;
}

Result<std::optional<std::string>> ScriptedDialogs::pick_file(const FileDialogRequest& request) {
  DialogAnswer answer = show(describe_file_dialog(request));
  switch (answer.kind) {
    case DialogAnswer::Kind::Path:
      return std::optional<std::string>(std::move(answer.path));
    case DialogAnswer::Kind::Cancel:
      return std::optional<std::string>();
    case DialogAnswer::Kind::Yes:
    case DialogAnswer::Kind::No:
      break;
  }
  return AppError::message("harness: a yes/no answer was queued for a file dialog");
}

Result<bool> ScriptedDialogs::ask_yes_no(const std::string& title, const SecretText& text) {
  DialogAnswer answer = show(describe_question(title, text));
  switch (answer.kind) {
    case DialogAnswer::Kind::Yes:
      return true;
    case DialogAnswer::Kind::No:
    case DialogAnswer::Kind::Cancel:
      return false;
    case DialogAnswer::Kind::Path:
      break;
  }
  return AppError::message("harness: a path was queued for a yes/no question");
}

}  // namespace kelvora::shell::harness
