// The scripted dialogs of kelvora-harness, driven through the asynchronous vault commands: the
// queue, `asked`, holding and releasing, and the answers at the end of input.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness_client.h"
#include "shell/dispatcher_texts.h"
#include "test_paths.h"

namespace kelvora::testing {
namespace {

constexpr std::string_view kPassword = R"({"password":"correct horse battery staple"})";
constexpr std::string_view kOpenDialog = R"({"kind":"open","title":"Atidaryti Kelvora seifą",)"
                                         R"("filters":[{"name":"Kelvora","extensions":["kvl"]}]})";

TEST(HarnessDialogsTest, QueuedAnswerIsTakenAndTheDialogIsReportedOnce) {
  HarnessClient harness;
  harness.queue_dialogs(R"([{"cancel":true}])");
  const HarnessAnswer answer = harness.call("unlock_vault", kPassword);
  EXPECT_EQ(answer.error, "Seifo failo pasirinkimas atšauktas") << answer.line;
  EXPECT_EQ(harness.asked(), std::vector<std::string>{std::string(kOpenDialog)});
  EXPECT_TRUE(harness.asked().empty());
}

TEST(HarnessDialogsTest, DialogWithoutAQueuedAnswerIsCancelled) {
  HarnessClient harness;
  EXPECT_EQ(harness.call("unlock_vault", kPassword).error, "Seifo failo pasirinkimas atšauktas");
}

TEST(HarnessDialogsTest, SaveDialogReportsItsProposedNameAndPathAnswerIsUsed) {
  TempDir dir;
  const std::string path = (dir / "new.kvl").string();
  HarnessClient harness;
  harness.queue_dialogs("[{\"path\":" + json_quote(path) + "}]");
  const HarnessAnswer created = harness.call(
      "create_vault", R"({"password":"correct horse battery staple","requireKeyfile":false})");
  EXPECT_TRUE(created.ok) << created.line;
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(harness.asked(),
            std::vector<std::string>{R"({"kind":"save","title":"Sukurti Kelvora seifą",)"
                                     R"("name":"kelvora.kvl",)"
                                     R"("filters":[{"name":"Kelvora","extensions":["kvl"]}]})"});
}

TEST(HarnessDialogsTest, HeldDialogWaitsForReleaseWhileTheUiThreadGoesOn) {
  HarnessClient harness;
  harness.queue_dialogs(R"([{"cancel":true,"hold":true}])");
  const std::int64_t unlock = harness.send_command("unlock_vault", kPassword);
  EXPECT_EQ(harness.wait_for_asked(1).size(), 1u);
  // Synchronous commands are still served while the dialog is open.
  EXPECT_TRUE(harness.call("get_build_info").ok);
  EXPECT_TRUE(harness.call("lock_vault").ok);
  harness.release_dialogs();
  EXPECT_EQ(harness.wait_for(unlock).error, "Seifo failo pasirinkimas atšauktas");
}

TEST(HarnessDialogsTest, EndOfInputAnswersHeldDialogsAndEveryCallBeforeExiting) {
  HarnessClient harness;
  harness.queue_dialogs(R"([{"cancel":true,"hold":true},{"cancel":true,"hold":true}])");
  const std::int64_t first = harness.send_command("unlock_vault", kPassword);
  const std::int64_t second = harness.send_command("unlock_vault", kPassword);
  EXPECT_EQ(harness.wait_for_asked(2).size(), 2u);
  EXPECT_EQ(harness.finish(), 0);
  EXPECT_EQ(harness.wait_for(first).error, "Seifo failo pasirinkimas atšauktas");
  EXPECT_EQ(harness.wait_for(second).error, "Seifo failo pasirinkimas atšauktas");
}

TEST(HarnessDialogsTest, AnswerOfTheWrongKindFailsTheCommandVisibly) {
  HarnessClient harness;
  harness.queue_dialogs(R"([{"yes":true}])");
  EXPECT_EQ(harness.call("unlock_vault", kPassword).error,
            "harness: a yes/no answer was queued for a file dialog");
}

TEST(HarnessDialogsTest, RefusedDialogLineQueuesNothing) {
  HarnessClient harness;
  // The second answer is malformed, so neither is queued: the first dialog finds no answer.
  const HarnessAnswer refused =
      harness.control("dialogs", R"("answers":[{"path":"/nowhere/x.kvl"},{"path":5}])");
  EXPECT_FALSE(refused.ok) << refused.line;
  EXPECT_EQ(harness.call("unlock_vault", kPassword).error, "Seifo failo pasirinkimas atšauktas");
}

TEST(HarnessDialogsTest, AsynchronousArgumentFailureComesFromTheTaskBeforeAnyDialog) {
  HarnessClient harness;
  const HarnessAnswer answer = harness.call(
      "create_vault", R"({"password":"correct horse battery staple","requireKeyfile":"true"})");
  EXPECT_EQ(answer.error,
            shell::invalid_argument_text("create_vault", "requireKeyfile",
                                         "invalid type: string \"true\", expected a boolean"));
  EXPECT_TRUE(harness.asked().empty());
}

TEST(HarnessDialogsTest, ArgumentsAreReadInKeyOrder) {
  HarnessClient harness;
  EXPECT_EQ(harness.call("rename_category", "{}").error,
            shell::missing_argument_text("rename_category", "id"));
  EXPECT_EQ(
      harness.call("get_entry_detail", R"({"id":5})").error,
      shell::invalid_argument_text("get_entry_detail", "id",
                                   "invalid type: integer `5`, expected a formatted UUID string"));
}

}  // namespace
}  // namespace kelvora::testing
