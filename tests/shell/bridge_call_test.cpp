#include <gtest/gtest.h>

#include <string>

#include "config/command_permissions.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/dispatcher_texts.h"
#include "shell/task_pool.h"
#include "shell_test_doubles.h"

namespace kelvora::shell {
namespace {

using testing::Answers;
using testing::FakeHost;
using testing::recording_replier;

class BridgeCallTest : public ::testing::Test {
 protected:
  std::pair<bool, std::string> call(std::string_view window, std::string_view origin,
                                    std::string_view command, std::string_view payload) {
    Answers answers;
    serve_bridge_call(CommandContext{state_, host_, tasks_},
                      BridgeCall{window, origin, command, SecretText(payload)},
                      recording_replier(command, answers));
    return answers.first();
  }

  AppState state_;
  FakeHost host_;
  TaskPool tasks_{2};
};

TEST_F(BridgeCallTest, GetBuildInfoRepliesWithTheBuildRecordForAnyPayloadObject) {
  for (std::string_view payload : {"{}", R"({"x":[1,2]})"}) {
    const auto answer = call("main", "kelvora://localhost", "get_build_info", payload);
    ASSERT_TRUE(answer.first) << answer.second;
#if defined(__x86_64__)
    EXPECT_EQ(answer.second,
              R"({"version":"1.0.0","distributionMode":"Portable","architecture":"x64",)"
              R"("productName":"Kelvora"})");
#endif
  }
}

TEST_F(BridgeCallTest, CommandsOutsideTheGrantsAreRefusedBeforeDispatch) {
  struct Case {
    std::string_view window, origin, command;
  };
  const Case refused[] = {
      {"other", "kelvora://localhost", "get_build_info"},
      {"main", "https://example.com", "get_build_info"},
      {"main", "kelvora://localhost", "no_such_command"},
      {"main", "kelvora://localhost", "plugin:dialog|message"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(call(c.window, c.origin, c.command, "{}"),
              (std::pair<bool, std::string>{false, command_refused_text(c.command)}))
        << c.window << " " << c.origin << " " << c.command;
  }
}

TEST_F(BridgeCallTest, TableCommandsAreGrantedAndInTheBridgeOrder) {
  // Each landed command is granted; the table keeps the bridge's documented order.
  constexpr std::string_view kOrder[] = {
      "lock_vault",
      "copy_secret",
      "copy_entry_password",
      "add_category",
      "rename_category",
      "get_entry_detail",
      "reveal_entry_password",
      "add_or_update_entry",
      "generate_password",
      "password_generator_info",
      "generate_advanced_password",
      "generate_passphrase",
      "security_health_report",
      "get_build_info",
      "create_vault",
      "unlock_vault",
      "delete_entry",
      "delete_category",
      "export_json_requested",
      "export_csv_requested",
      "import_file_requested",
      "open_entry_url",
  };
  const std::span<const CommandSpec> table = command_table();
  std::size_t position = 0;
  for (const CommandSpec& spec : table) {
    const auto* found = std::find(std::begin(kOrder) + position, std::end(kOrder), spec.name);
    ASSERT_NE(found, std::end(kOrder)) << spec.name << " is out of order or unknown";
    position = static_cast<std::size_t>(found - std::begin(kOrder)) + 1;
    const bool asynchronous = position > 14;  // the last eight run on the task pool
    EXPECT_EQ(spec.asynchronous, asynchronous) << spec.name;
    EXPECT_TRUE(config::is_command_granted("main", "kelvora://localhost", spec.name));
  }
}

TEST_F(BridgeCallTest, LockVaultWithAnEmptyPayloadRepliesNull) {
  EXPECT_EQ(call("main", "kelvora://localhost", "lock_vault", "{}"),
            (std::pair<bool, std::string>{true, "null"}));
  EXPECT_EQ(call("main", "kelvora://localhost", "lock_vault", R"({"extra":true})"),
            (std::pair<bool, std::string>{true, "null"}));
}

}  // namespace
}  // namespace kelvora::shell
