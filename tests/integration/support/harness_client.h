#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvora::testing {

// Arguments that make create_vault cheap in tests (the costs are stored in the header).
inline const std::vector<std::string> kFastVaultCosts = {"--new-vault-costs", "256,1,1"};

// One answer line of kelvora-harness.
struct HarnessAnswer {
  std::string line;   // the whole line as written
  bool ok = false;    // true for {"id":n,"ok":...}
  std::string value;  // ok: the value's JSON text exactly as written
  std::string error;  // err: the decoded error text
};

// Runs build/.../kelvora-harness as a child process and talks to it line by line. Every wait
// has a time-out that fails the current test instead of hanging it.
class HarnessClient {
 public:
  static constexpr std::chrono::seconds kTimeout{120};

  explicit HarnessClient(const std::vector<std::string>& args = kFastVaultCosts);
  ~HarnessClient();
  HarnessClient(const HarnessClient&) = delete;
  HarnessClient& operator=(const HarnessClient&) = delete;

  // Sends one raw line; the line feed is added.
  void send_line(std::string_view line);
  // Sends {"id":n,"cmd":command,"args":args_json<,extra_members>} with a fresh id and returns
  // the id. `extra_members` is JSON member text such as R"("window":"other")".
  std::int64_t send_command(std::string_view command, std::string_view args_json = "{}",
                            std::string_view extra_members = {});
  // Sends {"id":n,"ctl":control<,members>} with a fresh id and returns the id.
  std::int64_t send_control(std::string_view control, std::string_view members = {});

  // The answer with `id` ("id":null when none); each answer is handed out once.
  HarnessAnswer wait_for(std::optional<std::int64_t> id);
  HarnessAnswer call(std::string_view command, std::string_view args_json = "{}",
                     std::string_view extra_members = {});
  HarnessAnswer control(std::string_view control, std::string_view members = {});

  // Control-line helpers; each fails the test when the harness refuses the line.
  // `answers_json` is the JSON list, e.g. R"([{"path":"/tmp/a.kvl"},{"cancel":true}])".
  void queue_dialogs(std::string_view answers_json);
  void release_dialogs();
  // Returns once every task of the harness has ended (and scrubbed its stack).
  void settle();
  // The dialogs shown since the last look, each as its JSON object text exactly as written.
  std::vector<std::string> asked();
  // Looks until `count` dialogs have been shown (gathering them), for dialogs that an
  // asynchronous command shows some time after its call.
  std::vector<std::string> wait_for_asked(std::size_t count);
  std::optional<std::string> clipboard();
  void set_clipboard(std::string_view text);
  std::vector<std::string> opened();
  void set_clock(std::string_view rfc3339);
  void advance_clock(std::uint64_t seconds);

  // Closes the harness's input and waits for it to exit; returns its exit status, or -1 when
  // it had to be killed.
  int finish();

  // The harness process, for tests that look into its memory.
  pid_t pid() const { return pid_; }

 private:
  void read_answers();
  HarnessAnswer expect_ok(HarnessAnswer answer, std::string_view what);

  pid_t pid_ = -1;
  int input_fd_ = -1;   // our end of the harness's standard input
  int output_fd_ = -1;  // our end of its standard output
  std::int64_t next_id_ = 1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  bool output_closed_ = false;
  std::map<std::optional<std::int64_t>, std::deque<HarnessAnswer>> answers_;
  std::optional<int> exit_status_;
};

// A JSON string literal for `text`, for building request lines.
std::string json_quote(std::string_view text);

}  // namespace kelvora::testing
