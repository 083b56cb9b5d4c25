#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/secret_buffer.h"
#include "core/timestamp.h"
#include "shell/host.h"

namespace kelvora::shell::harness {

// A clipboard that holds one text; tests read it and put other texts on it.
class ScriptedClipboard final : public ClipboardService {
 public:
  Result<void> write_text(const SecretText& text) override;
  void clear_if_still_holds(SecretText text) override;

  // A copy of what the clipboard holds now.
  std::optional<SecretText> read() const;
  // Another program puts `text` on the clipboard.
  void set(SecretText text);

 private:
  mutable std::mutex mutex_;
  std::optional<SecretText> content_;
};

// Records every address handed to the browser.
class ScriptedBrowser final : public BrowserService {
 public:
  Result<void> open_uri(const SecretText& uri) override;
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

// The real time until a test sets it; from then on it moves only when told.
class ScriptedClock final : public Clock {
 public:
  Timestamp now() const override;
  void set(Timestamp time);
  // Moves the clock on; a clock still on the real time is first fixed at the real time.
  void advance(std::uint64_t seconds);

 private:
  mutable std::mutex mutex_;
  std::optional<Timestamp> fixed_;
};

// UI-thread timers that run only when the clock is advanced: each falls due once the clock
// has been advanced by its delay in total since it was scheduled.
class ScriptedTimers {
 public:
  // Thread-safe.
  void schedule(std::chrono::seconds delay, std::function<void()> task);
  // Moves the timers' time on and runs, on the calling thread, every timer that falls due, in
  // order of due time (then of scheduling), including timers that those schedule.
  void advance(std::uint64_t seconds);

 private:
  struct Timer {
    std::uint64_t due = 0;
    std::uint64_t sequence = 0;
    std::function<void()> task;
  };
  std::mutex mutex_;
  std::uint64_t elapsed_ = 0;
  std::uint64_t next_sequence_ = 0;
  std::vector<Timer> pending_;
};

}  // namespace kelvora::shell::harness
