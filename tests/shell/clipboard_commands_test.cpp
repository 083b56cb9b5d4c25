#include "shell/clipboard_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/app_state.h"
#include "shell_test_doubles.h"

namespace kelvora::shell {
namespace {

class FailingRandom final : public RandomSource {
 public:
  Result<void> fill(std::span<std::uint8_t>) override {
    return AppError::message("no random bytes");
  }
};

class HoldingClipboard final : public ClipboardService {
 public:
  Result<void> write_text(const SecretText& text) override {
    held = std::string(text.view());
    return success();
  }
  void clear_if_still_holds(SecretText text) override {
    if (held == text.view()) held.clear();
  }
  std::string held;
};

// A host whose random source fails and which remembers whether a clear was scheduled.
class NoRandomHost final : public Host {
 public:
  DialogService& dialogs() override { return inner_.dialogs(); }
  ClipboardService& clipboard() override { return clipboard_; }
  BrowserService& browser() override { return inner_.browser(); }
  const Clock& clock() override { return inner_.clock(); }
  RandomSource& random() override { return random_; }
  vault::FileOperations& files() override { return inner_.files(); }
  void run_on_ui_after(std::chrono::seconds, std::function<void()>) override { ++scheduled; }

  HoldingClipboard clipboard_;
  int scheduled = 0;

 private:
  testing::FakeHost inner_;
  FailingRandom random_;
};

TEST(CopyToClipboardTest, WhenNoCopyIdCanBeMadeTheTextNeverReachesTheClipboard) {
  AppState state;
  NoRandomHost host;
  const Result<void> copied = copy_to_clipboard(state, host, SecretText("ZQXCOPY secret"));
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(host.clipboard_.held, "");
  EXPECT_EQ(host.scheduled, 0);
  auto slot = state.clipboard.lock();
  ASSERT_TRUE(slot.has_value());
  EXPECT_FALSE((*slot)->has_value());
}

}  // namespace
}  // namespace kelvora::shell
