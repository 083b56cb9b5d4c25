#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/secret_arena.h"
#include "core/secret_buffer.h"
#include "freed_memory_probe.h"
#include "shell/app_state.h"
#include "shell/copied_text.h"
#include "shell/host.h"
#include "shell/lock_step.h"
#include "test_paths.h"
#include "vault/session_access.h"
#include "vault/vault_lock.h"
#include "vault_fixtures.h"
#include "vault_session_fixture.h"

namespace kelvora::shell {
namespace {

using vault::VaultSession;

// The system clipboard as a string; clear_if_still_holds compares byte for byte like the real
// services do, and remembers what it was asked about.
class FakeClipboard final : public ClipboardService {
 public:
  explicit FakeClipboard(std::string_view held = {}) : held_(held) {}
  Result<void> write_text(const SecretText& text) override {
    held_.assign(text.view());
    return success();
  }
  void clear_if_still_holds(SecretText text) override {
    asked_.push_back(std::move(text));
    if (held_ == asked_.back()) held_.clear();
  }
  std::string_view held() const { return held_.view(); }
  const std::vector<SecretText>& asked() const { return asked_; }

 private:
  SecretText held_;
  std::vector<SecretText> asked_;
};

void put_copy(AppState& state, std::string_view text, std::uint8_t id_seed = 7) {
  auto guard = state.clipboard.lock();
  ASSERT_TRUE(guard.has_value());
  (*guard)->emplace(CopiedText{SecretText(text), testing::fixed_uuid(id_seed)});
}

bool clipboard_slot_empty(AppState& state) {
  auto guard = state.clipboard.lock_ignoring_poison();
  return !guard->has_value();
}

bool session_open(AppState& state) {
  auto guard = state.session.lock_ignoring_poison();
  return guard->has_value();
}

class SessionTest : public testing::VaultFolderTest {
 protected:
  AppState state_;
};

void put_session(AppState& state, VaultSession session) {
  auto guard = state.session.lock_ignoring_poison();
  guard->emplace(std::move(session));
}

TEST_F(SessionTest, LockingWipesEveryTextAndTheKeyReleasesTheLockAndClearsTheClipboard) {
  {
    // The probe sees an unwiped copy, so a zero below means the session wiped its own.
    testing::FreedMemoryProbe control("ZQXWIPEME");
    {
      std::string unwiped(64, 'x');
      unwiped.replace(10, 9, "ZQXWIPEME");
    }
    ASSERT_GE(control.hits(), 1u);
  }
  put_session(state_, testing::marked_session(vault()));
  put_copy(state_, "copied secret text");
  FakeClipboard clipboard("copied secret text");

  testing::FreedMemoryProbe probe("ZQXWIPEME");
  const Result<void> locked = lock_vault(state_, clipboard);
  EXPECT_EQ(probe.hits(), 0u);

  ASSERT_TRUE(locked.ok());
  EXPECT_FALSE(session_open(state_));
  EXPECT_TRUE(testing::lock_released(vault()));
  EXPECT_TRUE(clipboard_slot_empty(state_));
  EXPECT_EQ(clipboard.held(), "");
  ASSERT_EQ(clipboard.asked().size(), 1u);
  EXPECT_EQ(clipboard.asked().front().view(), "copied secret text");
}

TEST_F(SessionTest, LockingWithAPoisonedSessionMutexStillClosesAndWipesButReportsTheFault) {
  put_session(state_, testing::marked_session(vault()));
  put_copy(state_, "copied secret text");
  FakeClipboard clipboard("copied secret text");
  state_.session.poison_for_test();

  testing::FreedMemoryProbe probe("ZQXWIPEME");
  const Result<void> locked = lock_vault(state_, clipboard);
  EXPECT_EQ(probe.hits(), 0u);

  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(error_text(locked.error()), testing::POISONED_LOCK_TEXT);
  EXPECT_FALSE(session_open(state_));
  EXPECT_TRUE(testing::lock_released(vault()));
  EXPECT_EQ(clipboard.held(), "");
  EXPECT_TRUE(clipboard_slot_empty(state_));
}

TEST_F(SessionTest, LockingWithAPoisonedClipboardMutexClosesTheVaultAndSkipsTheClipboard) {
  put_session(state_, testing::marked_session(vault()));
  put_copy(state_, "copied secret text");
  FakeClipboard clipboard("copied secret text");
  state_.clipboard.poison_for_test();

  ASSERT_TRUE(lock_vault(state_, clipboard).ok());
  EXPECT_FALSE(session_open(state_));
  EXPECT_TRUE(testing::lock_released(vault()));
  EXPECT_TRUE(clipboard.asked().empty());
  EXPECT_EQ(clipboard.held(), "copied secret text");
}

TEST(CopiedSecret, ClearingForgetsTheCopyAndClearsOnlyAnExactMatch) {
  struct Case {
    const char* name;
    std::optional<const char*> copied;  // the remembered copy, if any
    const char* on_clipboard;
    const char* left_on_clipboard;
  };
  const std::vector<Case> cases = {
      {"nothing remembered", std::nullopt, "ZQXCOPY secret", "ZQXCOPY secret"},
      {"still the copied text", "ZQXCOPY secret", "ZQXCOPY secret", ""},
      {"the user copied something else", "ZQXCOPY secret", "shopping list", "shopping list"},
      {"one character more", "ZQXCOPY secret", "ZQXCOPY secret!", "ZQXCOPY secret!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state;
    if (c.copied) put_copy(state, *c.copied);
    FakeClipboard clipboard(c.on_clipboard);
    {
      testing::FreedMemoryProbe probe("ZQXCOPY");
      clear_copied_secret(state, clipboard);
      EXPECT_EQ(probe.hits(), 0u);
    }
    EXPECT_EQ(clipboard.asked().size(), c.copied ? 1u : 0u);
    if (c.copied) {
      EXPECT_EQ(clipboard.asked().front().view(), *c.copied);
    }
    EXPECT_EQ(clipboard.held(), c.left_on_clipboard);
    EXPECT_TRUE(clipboard_slot_empty(state));
  }
}

TEST(CopiedSecret, LockingWithNoVaultOpenStillClearsTheClipboard) {
  AppState state;
  put_copy(state, "copied secret text");
  FakeClipboard clipboard("copied secret text");
  ASSERT_TRUE(lock_vault(state, clipboard).ok());
  EXPECT_EQ(clipboard.held(), "");
  EXPECT_TRUE(clipboard_slot_empty(state));
}

TEST(CopiedSecret, APoisonedClipboardMutexLeavesTheClipboardAlone) {
  AppState state;
  put_copy(state, "copied secret text");
  state.clipboard.poison_for_test();
  FakeClipboard clipboard("copied secret text");
  clear_copied_secret(state, clipboard);
  EXPECT_TRUE(clipboard.asked().empty());
  EXPECT_EQ(clipboard.held(), "copied secret text");
}

TEST(CopiedSecret, ReleasingWipesTheText) {
  CopiedText record{SecretText("ZQXCOPY released text"), testing::fixed_uuid(3)};
  testing::FreedMemoryProbe probe("ZQXCOPY");
  release_copied_text(std::move(record));
  EXPECT_EQ(probe.hits(), 0u);
  EXPECT_TRUE(record.text.empty());
}

}  // namespace
}  // namespace kelvora::shell
