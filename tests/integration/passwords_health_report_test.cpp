// security_health_report end to end through kelvora-harness, on a vault made by create_vault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/tree.h"
#include "harness_client.h"
#include "reply_values.h"
#include "test_paths.h"

namespace kelvora::testing {
namespace {

constexpr std::string_view kMasterPassword = "correct horse battery staple";
constexpr std::string_view kStrong = "Qwzxcvbnmtyhjkvu4!";

std::uint64_t u64_of(const json::Value& value, std::string_view key) {
  const json::Value* found = value.find(key);
  return found != nullptr && found->type() == json::Value::Type::U64 ? found->as_u64() : 999;
}

class HealthReportCommandTest : public ::testing::Test {
 protected:
  // Creates a vault and returns the id of its first category.
  std::string create_vault() {
    harness.queue_dialogs("[{\"path\":" + json_quote((dir / "health.kvl").string()) + "}]");
    const auto answer =
        harness.call("create_vault",
                     "{\"password\":" + json_quote(kMasterPassword) + ",\"requireKeyfile\":false}");
    EXPECT_TRUE(answer.ok) << answer.line;
    const json::Value view = parse_reply(answer.value);
    return text_of(view.find("categories")->as_array()[0], "id");
  }

  std::string add_entry(const std::string& category, std::string_view title,
                        std::string_view password) {
    const auto answer = harness.call(
        "add_or_update_entry", "{\"input\":{\"id\":null,\"title\":" + json_quote(title) +
                                   ",\"username\":\"ona\",\"password\":" + json_quote(password) +
                                   ",\"url\":\"\",\"notes\":\"\",\"categoryId\":\"" + category +
                                   "\",\"totpSecret\":\"\"}}");
    EXPECT_TRUE(answer.ok) << answer.line;
    return text_of(parse_reply(answer.value).find("entries")->as_array().back(), "id");
  }

  TempDir dir;
  HarnessClient harness;
};

TEST_F(HealthReportCommandTest, NeedsAnOpenVault) {
  const auto answer = harness.call("security_health_report");
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Seifas užrakintas");
}

TEST_F(HealthReportCommandTest, RatesTheOpenVault) {
  harness.set_clock("2025-01-01T00:00:00Z");
  const std::string category = create_vault();
  const auto empty = harness.call("security_health_report", R"({"ignored":true})");
  ASSERT_TRUE(empty.ok) << empty.line;
  EXPECT_EQ(empty.value,
            R"({"totalEntries":0,"entriesWithPassword":0,"strongCount":0,"reasonableCount":0,)"
            R"("weakCount":0,"reusedGroupCount":0,"reusedEntryCount":0,"oldCount":0,)"
            R"("unknownAgeCount":0,"score":100,"findings":[]})");

  const std::string mail = add_entry(category, "Mail", "password");
  const std::string bank = add_entry(category, "Bank", kStrong);
  const std::string shop = add_entry(category, "Shop", kStrong);
  add_entry(category, "Notes only", "");
  harness.set_clock("2026-01-03T00:00:00Z");  // 367 days later

  const auto answer = harness.call("security_health_report");
  ASSERT_TRUE(answer.ok) << answer.line;
  EXPECT_EQ(answer.value.find(kStrong), std::string::npos) << "no password leaves the back end";
  EXPECT_EQ(answer.value.find("\"password\""), std::string::npos);
  const json::Value report = parse_reply(answer.value);
  EXPECT_EQ(u64_of(report, "totalEntries"), 4u);
  EXPECT_EQ(u64_of(report, "entriesWithPassword"), 3u);
  EXPECT_EQ(u64_of(report, "strongCount"), 2u);
  EXPECT_EQ(u64_of(report, "reasonableCount"), 0u);
  EXPECT_EQ(u64_of(report, "weakCount"), 1u);
  EXPECT_EQ(u64_of(report, "reusedGroupCount"), 1u);
  EXPECT_EQ(u64_of(report, "reusedEntryCount"), 2u);
  EXPECT_EQ(u64_of(report, "oldCount"), 3u);
  EXPECT_EQ(u64_of(report, "unknownAgeCount"), 0u);
  EXPECT_EQ(u64_of(report, "score"), 100u - (60 + 25 + 25) / 3);

  const json::Array& findings = report.find("findings")->as_array();
  struct Expected {
    std::string entry;
    std::string type;
    std::string severity;
  };
  const std::vector<Expected> expected = {
      {mail, "weak", "critical"}, {mail, "old", "info"},        {bank, "reused", "critical"},
      {bank, "old", "info"},      {shop, "reused", "critical"}, {shop, "old", "info"},
  };
  ASSERT_EQ(findings.size(), expected.size()) << answer.value;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    EXPECT_EQ(text_of(findings[i], "entryId"), expected[i].entry) << i;
    EXPECT_EQ(text_of(findings[i], "findingType"), expected[i].type) << i;
    EXPECT_EQ(text_of(findings[i], "severity"), expected[i].severity) << i;
    EXPECT_EQ(text_of(findings[i], "username"), "ona");
    EXPECT_EQ(text_of(findings[i], "categoryId"), category);
    EXPECT_FALSE(text_of(findings[i], "categoryName").empty());
  }
  EXPECT_EQ(text_of(findings[0], "strength"), "veryWeak");
  EXPECT_EQ(findings[0].find("reasons")->as_array().size(), 3u);
  EXPECT_TRUE(findings[0].find("reusedGroupSize")->is_null());
  EXPECT_EQ(u64_of(findings[1], "ageDays"), 367u);
  EXPECT_TRUE(findings[1].find("strength")->is_null());
  EXPECT_EQ(u64_of(findings[2], "reusedGroupSize"), 2u);
  EXPECT_TRUE(findings[2].find("ageDays")->is_null());

  ASSERT_TRUE(harness.call("lock_vault").ok);
  const auto locked = harness.call("security_health_report");
  ASSERT_FALSE(locked.ok);
  EXPECT_EQ(locked.error, "Seifas užrakintas");
}

}  // namespace
}  // namespace kelvora::testing
