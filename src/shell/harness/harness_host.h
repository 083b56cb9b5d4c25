#pragma once

#include "core/random_source.h"
#include "shell/harness/scripted_dialogs.h"
#include "shell/harness/scripted_services.h"
#include "shell/host.h"

namespace kelvora::shell::harness {

// The window's services as the harness plays them: scripted dialogs, clipboard and browser, a
// clock that tests set, timers that run when the clock is advanced, and the system's random
// source.
class HarnessHost final : public Host {
 public:
  DialogService& dialogs() override { return dialogs_; }
  ClipboardService& clipboard() override { return clipboard_; }
  BrowserService& browser() override { return browser_; }
  const Clock& clock() override { return clock_; }
  RandomSource& random() override { return random_; }
  vault::FileOperations& files() override { return files_; }
  void run_on_ui_after(std::chrono::seconds delay, std::function<void()> task) override {
    timers_.schedule(delay, std::move(task));
  }

  ScriptedDialogs& scripted_dialogs() { return dialogs_; }
  ScriptedClipboard& scripted_clipboard() { return clipboard_; }
  ScriptedBrowser& scripted_browser() { return browser_; }
  ScriptedClock& scripted_clock() { return clock_; }
  ScriptedTimers& timers() { return timers_; }

 private:
  ScriptedDialogs dialogs_;
  ScriptedClipboard clipboard_;
  ScriptedBrowser browser_;
  ScriptedClock clock_;
  ScriptedTimers timers_;
  OsRandomSource random_;
  vault::PosixFileOperations files_;
};

}  // namespace kelvora::shell::harness
