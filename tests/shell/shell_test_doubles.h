#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/dispatcher.h"
#include "shell/host.h"

// Test doubles for the command layer: a host whose services do nothing, and a reply sink that
// records what a call received.
namespace kelvora::shell::testing {

using namespace std::chrono_literals;

// The answers one call received, and the thread each came from.
struct Answers {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<bool, std::string>> received;  // (resolved, reply JSON or error text)
  std::thread::id thread;

  void add(bool resolved, std::string text) {
    // Notified under the lock: the waiter may destroy this as soon as it sees the answer.
    std::lock_guard lock(mutex);
    received.emplace_back(resolved, std::move(text));
    thread = std::this_thread::get_id();
    arrived.notify_all();
  }
  // Waits for the first answer (fails the test after a generous time-out).
  std::pair<bool, std::string> first() {
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, 30s, [&] { return !received.empty(); })) {
      ADD_FAILURE() << "the call was never answered";
      return {false, "<no answer>"};
    }
    return received.front();
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return received.size();
  }
};

class RecordingSink final : public ReplySink {
 public:
  explicit RecordingSink(Answers& answers) : answers_(answers) {}
  void resolve(SecretText reply_json) override {
    answers_.add(true, std::string(reply_json.view()));
  }
  void reject(std::string error_text) override { answers_.add(false, std::move(error_text)); }

 private:
  Answers& answers_;
};

inline Replier recording_replier(std::string_view command, Answers& answers) {
  return Replier(command, std::make_unique<RecordingSink>(answers));
}

// Cancels every file dialog, remembering what each asked for.
class NullDialogs final : public DialogService {
 public:
  Result<std::optional<std::string>> pick_file(const FileDialogRequest& request) override {
    requests.push_back(request);
    return std::optional<std::string>();
  }
  std::vector<FileDialogRequest> requests;
  Result<bool> ask_yes_no(const std::string&, const SecretText&) override { return false; }
};
class NullClipboard final : public ClipboardService {
 public:
  Result<void> write_text(const SecretText&) override { return success(); }
  void clear_if_still_holds(SecretText) override {}
};
class NullBrowser final : public BrowserService {
 public:
  Result<void> open_uri(const SecretText&) override { return success(); }
};
class FixedClock final : public Clock {
 public:
  Timestamp now() const override { return Timestamp{1800000000, 0}; }
};
class ZeroRandom final : public RandomSource {
 public:
  Result<void> fill(std::span<std::uint8_t> out) override {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return success();
  }
};

class FakeHost final : public Host {
 public:
  DialogService& dialogs() override { return dialogs_; }
  ClipboardService& clipboard() override { return clipboard_; }
  BrowserService& browser() override { return browser_; }
  const Clock& clock() override { return clock_; }
  RandomSource& random() override { return random_; }
  vault::FileOperations& files() override { return *files_; }
  void run_on_ui_after(std::chrono::seconds, std::function<void()>) override {}

  NullDialogs& null_dialogs() { return dialogs_; }
  // Commands go through `files` from here on (it must outlive the calls).
  void use_files(vault::FileOperations& files) { files_ = &files; }

 private:
  NullDialogs dialogs_;
  NullClipboard clipboard_;
  NullBrowser browser_;
  FixedClock clock_;
  ZeroRandom random_;
  vault::PosixFileOperations real_files_;
  vault::FileOperations* files_ = &real_files_;
};

}  // namespace kelvora::shell::testing
