// The vault commands reach the files through the host, so a failing file step shows up in the
// command's answer: here the saves of real commands meet injected faults.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/json/tree.h"
#include "fault_injecting_files.h"
#include "shell/app_state.h"
#include "shell/command.h"
#include "shell/task_pool.h"
#include "shell/vault_commands.h"
#include "shell_test_doubles.h"
#include "test_paths.h"
#include "vault/verified_save.h"
#include "vault_fixtures.h"

namespace kelvora::shell {
namespace {

using kelvora::testing::FaultInjectingFileOperations;
using kelvora::testing::FileStep;

class VaultCommandFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = kelvora::testing::make_session(path(), "old");
    ASSERT_TRUE(made.ok()) << error_text(made.error());
    OsRandomSource random;
    ASSERT_TRUE(vault::save_vault(made.value(), random).ok());
    ASSERT_TRUE(vault::save_vault(made.value(), random).ok());  // V.bak too
    auto guard = state_.session.lock_ignoring_poison();
    guard->emplace(std::move(made).value());
    host_.use_files(files_);
  }

  std::string path(const char* suffix = "") const {
    return (dir_.path() / "kelvora.kvl").string() + suffix;
  }
  Result<SecretText> add_category(std::string_view name) {
    auto payload = json::parse_value("{\"name\":\"" + std::string(name) + "\"}");
    EXPECT_TRUE(payload.ok());
    CommandContext context{state_, host_, tasks_};
    context.command = "add_category";
    return run_add_category(context, payload.value());
  }
  std::size_t categories() {
    auto guard = state_.session.lock_ignoring_poison();
    return (*guard)->vault_data.categories.size();
  }
  std::string content(const char* suffix) {
    auto guard = state_.session.lock_ignoring_poison();
    return kelvora::testing::content_of(path(suffix), (*guard)->vault_key);
  }

  kelvora::testing::TempDir dir_;
  AppState state_;
  testing::FakeHost host_;
  FaultInjectingFileOperations files_;
  TaskPool tasks_{1};
};

TEST_F(VaultCommandFiles, AFailedRenameIsTheCommandsAnswerAndLeavesTheVaultAsItWas) {
  files_.fail(FileStep::Rename, 1, EIO);
  const std::size_t before = categories();
  auto answer = add_category("Nauja");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(error_text(answer.error()),
            "Seifo pakeitimas nepavyko: " + error_text(AppError::io_code(EIO)));
  EXPECT_EQ(files_.calls(FileStep::Rename), 1);
  EXPECT_EQ(categories(), before);
  EXPECT_EQ(content(""), "old");
  // The next change goes through the same files and succeeds.
  ASSERT_TRUE(add_category("Nauja").ok());
  EXPECT_EQ(categories(), before + 1);
}

TEST_F(VaultCommandFiles, ABackupCopyCutShortByAFullDiskDoesNotBlockTheNextChange) {
  files_.fail(FileStep::Write, 2, ENOSPC);  // the second write of the save: V.bak.tmp
  auto answer = add_category("Pirma");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(error_text(answer.error()), error_text(AppError::io_code(ENOSPC)));
  EXPECT_EQ(content(".bak.tmp"), "unreadable");
  ASSERT_TRUE(add_category("Antra").ok());
  EXPECT_EQ(content(".bak.tmp"), "-");
  EXPECT_EQ(content(".bak"), "old");
}

// The open dialog of an unlock lists the vault's copies beside it: a failed open names the one
// to open, and it is picked in the same dialog.
TEST_F(VaultCommandFiles, TheUnlockDialogListsTheCopiesAnOpenNames) {
  auto payload = json::parse_value(R"({"password":"teisingas"})");
  ASSERT_TRUE(payload.ok());
  CommandContext context{state_, host_, tasks_};
  context.command = "unlock_vault";
  auto answer = run_unlock_vault(context, payload.value());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(error_text(answer.error()), "Seifo failo pasirinkimas atšauktas");
  const auto& requests = host_.null_dialogs().requests;
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_TRUE(requests[0].filter.has_value());
  EXPECT_EQ(requests[0].filter->name, "Kelvora");
  EXPECT_EQ(requests[0].filter->extensions, std::vector<std::string>{"kvl"});
  EXPECT_EQ(requests[0].filter->sibling_suffixes, (std::vector<std::string>{".tmp", ".bak"}));
}

}  // namespace
}  // namespace kelvora::shell
