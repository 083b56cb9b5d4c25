#include "harness_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/json/reader.h"
#include "core/json/tree.h"
#include "core/json/writer.h"
#include "test_paths.h"

extern char** environ;

namespace kelvora::testing {

namespace {

// Writes all of `data`; false when the harness is gone.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::int64_t> answer_id(const json::Value& line) {
  const json::Value* id = line.find("id");
  if (id == nullptr) return std::nullopt;
  if (id->type() == json::Value::Type::U64) return static_cast<std::int64_t>(id->as_u64());
  if (id->type() == json::Value::Type::I64) return id->as_i64();
  return std::nullopt;
}

// Splits an answer line. The harness writes {"id":N,"ok":VALUE} or {"id":N,"err":"TEXT"}.
HarnessAnswer decode_answer(std::string line, const json::Value& parsed) {
  HarnessAnswer answer;
  const std::size_t comma = line.find(',');
  constexpr std::string_view kOk = ",\"ok\":";
  if (comma != std::string::npos && line.compare(comma, kOk.size(), kOk) == 0 &&
      line.back() == '}') {
    answer.ok = true;
    answer.value = line.substr(comma + kOk.size(), line.size() - comma - kOk.size() - 1);
  } else if (const json::Value* error = parsed.find("err"); error && error->is_string()) {
    answer.error = std::string(error->as_string().view());
  } else {
    answer.error = "harness client: an answer line of unknown form";
  }
  answer.line = std::move(line);
  return answer;
}

// The elements of a JSON array text, each exactly as written.
std::vector<std::string> split_array(std::string_view text) {
  std::vector<std::string> elements;
  json::Reader reader(text);
  if (!reader.begin_array().ok()) return elements;
  for (;;) {
    Result<bool> more = reader.next_element();
    if (!more.ok() || !more.value()) break;
    reader.peek();
    const std::size_t start = reader.offset();
    if (!reader.skip_value().ok()) break;
    elements.emplace_back(text.substr(start, reader.offset() - start));
  }
  return elements;
}

}  // namespace

std::string json_quote(std::string_view text) {
  json::Writer writer;
  writer.string(text);
  return std::string(writer.text().view());
}

HarnessClient::HarnessClient(const std::vector<std::string>& args) {
  int input[2];
  int output[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0 ||
      ::pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "harness client: cannot make pipes: " << std::strerror(errno);
    return;
  }
  const std::string program = (binary_dir() / "kelvora-harness").string();
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  const int spawned =
      ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[1]);
  ::close(output[1]);
  input_fd_ = input[0];
  output_fd_ = output[0];
  if (spawned != 0) {
    pid_ = -1;
    ADD_FAILURE() << "harness client: cannot start " << program << ": " << std::strerror(spawned);
    output_closed_ = true;
    return;
  }
  reader_ = std::thread([this] { read_answers(); });
}

HarnessClient::~HarnessClient() {
  if (!exit_status_) finish();
  if (reader_.joinable()) reader_.join();
  if (output_fd_ >= 0) ::close(output_fd_);
}

void HarnessClient::read_answers() {
  std::string pending;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(output_fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      Result<json::Value> parsed = json::parse_value(line);
      std::optional<std::int64_t> id;
      HarnessAnswer answer;
      if (parsed.ok()) {
        id = answer_id(parsed.value());
        answer = decode_answer(std::move(line), parsed.value());
      } else {
        answer.error = "harness client: the harness wrote a line that is not JSON";
        answer.line = std::move(line);
      }
      std::lock_guard lock(mutex_);
      answers_[id].push_back(std::move(answer));
      arrived_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  output_closed_ = true;
  arrived_.notify_all();
}

void HarnessClient::send_line(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  if (input_fd_ < 0 || !write_all(input_fd_, text)) {
    ADD_FAILURE() << "harness client: cannot send a line; the harness has gone";
  }
}

std::int64_t HarnessClient::send_command(std::string_view command, std::string_view args_json,
                                         std::string_view extra_members) {
  const std::int64_t id = next_id_++;
  std::string line = "{\"id\":" + std::to_string(id) + ",\"cmd\":" + json_quote(command) +
                     ",\"args\":" + std::string(args_json);
  if (!extra_members.empty()) line += "," + std::string(extra_members);
  line += "}";
  send_line(line);
  return id;
}

std::int64_t HarnessClient::send_control(std::string_view control, std::string_view members) {
  const std::int64_t id = next_id_++;
  std::string line = "{\"id\":" + std::to_string(id) + ",\"ctl\":" + json_quote(control);
  if (!members.empty()) line += "," + std::string(members);
  line += "}";
  send_line(line);
  return id;
}

HarnessAnswer HarnessClient::wait_for(std::optional<std::int64_t> id) {
  std::unique_lock lock(mutex_);
  const bool arrived = arrived_.wait_for(lock, kTimeout, [&] {
    auto it = answers_.find(id);
    return (it != answers_.end() && !it->second.empty()) || output_closed_;
  });
  auto it = answers_.find(id);
  if (it == answers_.end() || it->second.empty()) {
    const std::string which = id ? std::to_string(*id) : "null";
    ADD_FAILURE() << "harness client: no answer for id " << which
                  << (arrived ? " before the harness closed its output" : " within the time-out");
    HarnessAnswer missing;
    missing.error = "harness client: no answer";
    return missing;
  }
  HarnessAnswer answer = std::move(it->second.front());
  it->second.pop_front();
  return answer;
}

HarnessAnswer HarnessClient::call(std::string_view command, std::string_view args_json,
                                  std::string_view extra_members) {
  return wait_for(send_command(command, args_json, extra_members));
}

HarnessAnswer HarnessClient::control(std::string_view control, std::string_view members) {
  return wait_for(send_control(control, members));
}

HarnessAnswer HarnessClient::expect_ok(HarnessAnswer answer, std::string_view what) {
  if (!answer.ok) ADD_FAILURE() << "harness client: " << what << " refused: " << answer.error;
  return answer;
}

void HarnessClient::queue_dialogs(std::string_view answers_json) {
  expect_ok(control("dialogs", "\"answers\":" + std::string(answers_json)), "dialogs");
}

void HarnessClient::release_dialogs() {
  expect_ok(control("release"), "release");
}

void HarnessClient::settle() {
  expect_ok(control("settle"), "settle");
}

std::vector<std::string> HarnessClient::asked() {
  HarnessAnswer answer = expect_ok(control("asked"), "asked");
  if (!answer.ok) return {};
  return split_array(answer.value);
}

std::vector<std::string> HarnessClient::wait_for_asked(std::size_t count) {
  std::vector<std::string> dialogs;
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (dialogs.size() < count) {
    std::vector<std::string> more = asked();
    dialogs.insert(dialogs.end(), more.begin(), more.end());
    if (dialogs.size() >= count) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "harness client: " << count << " dialogs were expected, " << dialogs.size()
                    << " were shown";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return dialogs;
}

std::optional<std::string> HarnessClient::clipboard() {
  HarnessAnswer answer = expect_ok(control("clipboard"), "clipboard");
  Result<json::Value> value = json::parse_value(answer.value);
  if (!answer.ok || !value.ok() || !value->is_string()) return std::nullopt;
  return std::string(value->as_string().view());
}

void HarnessClient::set_clipboard(std::string_view text) {
  expect_ok(control("clipboard", "\"set\":" + json_quote(text)), "clipboard set");
}

std::vector<std::string> HarnessClient::opened() {
  HarnessAnswer answer = expect_ok(control("opened"), "opened");
  std::vector<std::string> uris;
  Result<json::Value> list = json::parse_value(answer.value);
  if (!answer.ok || !list.ok() || !list->is_array()) return uris;
  for (const json::Value& uri : list->as_array()) {
    if (uri.is_string()) uris.emplace_back(uri.as_string().view());
  }
  return uris;
}

void HarnessClient::set_clock(std::string_view rfc3339) {
  expect_ok(control("clock", "\"now\":" + json_quote(rfc3339)), "clock now");
}

void HarnessClient::advance_clock(std::uint64_t seconds) {
  expect_ok(control("clock", "\"advance\":" + std::to_string(seconds)), "clock advance");
}

int HarnessClient::finish() {
  if (exit_status_) return *exit_status_;
  if (input_fd_ >= 0) {
    ::close(input_fd_);
    input_fd_ = -1;
  }
  if (pid_ < 0) return *(exit_status_ = -1);
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) {
      exit_status_ = -1;
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "harness client: the harness did not exit after its input ended";
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      exit_status_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (reader_.joinable()) reader_.join();
  return *exit_status_;
}

}  // namespace kelvora::testing
