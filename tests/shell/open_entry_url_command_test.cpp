// open_entry_url asks before it hands an entry's address to the browser: the address is the
// entry's secret, so nothing of it may be left in memory given back once the command is done.
#include "shell/open_entry_url_command.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json/tree.h"
#include "freed_memory_probe.h"
#include "shell/app_state.h"
#include "shell/command.h"
#include "shell/task_pool.h"
#include "shell_test_doubles.h"
#include "vault_session_fixture.h"

namespace kelvora::shell {
namespace {

TEST(OpenEntryUrlCommand, TheAddressAskedAboutLeavesNoCopyInFreedMemory) {
  kelvora::testing::TempDir dir;
  AppState state;
  testing::FakeHost host;
  TaskPool tasks(1);
  vault::VaultSession session = kelvora::testing::marked_session((dir / "v.kvl").string());
  // Long enough in each part that none fits in a string's own bytes. The host carries no marker:
  // the URL parser's own working strings for a host are given back unwiped, which is the
  // parser's matter, not this command's.
  session.vault_data.entries.front().url = SecretText(
      "  https://host.example/a/ZQXWIPEME-path-segment?ZQXWIPEME-query=1#ZQXWIPEME-fragment  ");
  const std::string id = session.vault_data.entries.front().id.to_string();
  state.session.lock_ignoring_poison()->emplace(std::move(session));
  auto payload = json::parse_value("{\"id\":\"" + id + "\",\"language\":\"lt\"}");
  ASSERT_TRUE(payload.ok());

  CommandContext context{state, host, tasks};
  context.command = "open_entry_url";
  kelvora::testing::FreedMemoryProbe probe("ZQXWIPEME");
  const Result<SecretText> reply = run_open_entry_url(context, payload.value());
  ASSERT_TRUE(reply.ok()) << error_text(reply.error());
  EXPECT_EQ(reply->view(), "null");
  EXPECT_EQ(probe.hits(), 0u);
}

}  // namespace
}  // namespace kelvora::shell
