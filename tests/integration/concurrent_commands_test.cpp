// Many commands in flight at once, as a page that does not wait could send them: locks racing
// unlocks, saves, imports, exports and clipboard timers. Every call is answered, the vault is
// whole afterwards and the harness ends cleanly; built with ThreadSanitizer (the tsan preset)
// this is also the check that none of it races.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness_client.h"
#include "reply_values.h"
#include "test_paths.h"

namespace kelvora::testing {
namespace {

constexpr std::string_view kPassword = "correct horse battery staple";

std::string path_answer(const std::filesystem::path& path) {
  return "{\"path\":" + json_quote(path.string()) + "}";
}

TEST(ConcurrentCommandsTest, LocksUnlocksSavesImportsExportsAndTimersInterleaved) {
  TempDir dir;
  const auto vault = dir / "busy.kvl";
  const std::string unlock_args = "{\"password\":" + json_quote(kPassword) + "}";
  HarnessClient harness;
  harness.queue_dialogs("[" + path_answer(vault) + "]");
  const auto created = harness.call(
      "create_vault", "{\"password\":" + json_quote(kPassword) + ",\"requireKeyfile\":false}");
  ASSERT_TRUE(created.ok) << created.line;
  const std::string category =
      text_of(parse_reply(created.value).find("categories")->as_array()[0], "id");
  const auto export_file = dir / "export.json";
  harness.queue_dialogs("[" + path_answer(export_file) + "]");
  ASSERT_TRUE(harness.call("export_json_requested", unlock_args).ok);

  constexpr int kRounds = 12;
  std::string answers = "[";
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) answers += ",";
    // Per round: an unlock, an import and an export, in whatever order the pool takes them.
    answers += path_answer(vault) + "," + path_answer(export_file) + "," +
               path_answer(dir / ("out" + std::to_string(round) + ".csv"));
  }
  answers += "]";
  harness.queue_dialogs(answers);

  std::vector<std::int64_t> sent;
  for (int round = 0; round < kRounds; ++round) {
    sent.push_back(harness.send_command("unlock_vault", unlock_args));
    sent.push_back(harness.send_command("import_file_requested"));
    sent.push_back(harness.send_command("export_csv_requested", unlock_args));
    sent.push_back(harness.send_command(
        "add_or_update_entry",
        "{\"input\":{\"id\":null,\"title\":\"t" + std::to_string(round) +
            "\",\"username\":\"u\",\"password\":\"p\",\"url\":\"\",\"notes\":\"\","
            "\"categoryId\":\"" +
            category + "\",\"totpSecret\":\"\"}}"));
    sent.push_back(harness.send_command("copy_secret", "{\"value\":\"copied\"}"));
    sent.push_back(harness.send_control("clock", "\"advance\":7"));
    sent.push_back(harness.send_command("security_health_report"));
    if (round % 3 == 0) sent.push_back(harness.send_command("lock_vault"));
  }
  for (const std::int64_t id : sent) {
    const HarnessAnswer answer = harness.wait_for(id);
    EXPECT_FALSE(answer.line.empty()) << "call " << id << " was not answered";
  }

  ASSERT_TRUE(harness.call("lock_vault").ok);
  EXPECT_EQ(harness.finish(), 0);

  // Whatever the interleaving, the vault on disk opens and is whole (in a fresh harness: the
  // answers that refused calls left unused are still queued in the first).
  HarnessClient fresh;
  fresh.queue_dialogs("[" + path_answer(vault) + "]");
  const auto reopened = fresh.call("unlock_vault", unlock_args);
  ASSERT_TRUE(reopened.ok) << reopened.line;
  EXPECT_TRUE(parse_reply(reopened.value).find("entries")->is_array());
}

}  // namespace
}  // namespace kelvora::testing
