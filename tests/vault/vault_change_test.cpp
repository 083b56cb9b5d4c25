#include "vault/vault_change.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fault_injecting_files.h"
#include "test_paths.h"
#include "vault/entry_editing.h"
#include "vault/verified_save.h"
#include "vault_fixtures.h"

namespace kelvora::vault {
namespace {

class FixedClock final : public Clock {
 public:
  Timestamp now() const override { return time; }
  Timestamp time{1800000000, 250000000};
};

class VaultChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = testing::make_session(path, "before");
    ASSERT_TRUE(made.ok()) << error_text(made.error());
    session.emplace(std::move(made).value());
    ASSERT_TRUE(save_vault(*session, random).ok());
  }

  Result<void> retitle(VaultData& data) {
    data.entries.front().title = SecretText("after");
    return success();
  }

  testing::TempDir dir;
  std::string path = (dir / "v.kvl").string();
  OsRandomSource random;
  std::optional<VaultSession> session;
};

TEST_F(VaultChangeTest, AFailedSaveLeavesSessionAndFilesAsBefore) {
  // Each of these steps of a save fails once; every time the previous data comes back.
  const std::pair<testing::FileStep, int> faults[] = {
      {testing::FileStep::Create, 1},
      {testing::FileStep::Flush, 1},
      {testing::FileStep::Rename, 1},
  };
  for (const auto& [step, nth] : faults) {
    testing::FaultInjectingFileOperations files;
    files.fail(step, nth, EIO);
    const VaultHeader header_before = session->header;
    auto result =
        change_vault(*session, files, random, [&](VaultData& data) { return retitle(data); });
    ASSERT_FALSE(result.ok()) << testing::step_name(step);
    EXPECT_EQ(session->vault_data.entries.front().title.view(), "before");
    EXPECT_EQ(session->header, header_before);
    EXPECT_EQ(testing::content_of(path, session->vault_key), "before");
  }
  auto done = change_vault(*session, random, [&](VaultData& data) { return retitle(data); });
  ASSERT_TRUE(done.ok()) << error_text(done.error());
  EXPECT_EQ(done->entries.front().title.view(), "after");
  EXPECT_EQ(testing::content_of(path, session->vault_key), "after");
}

TEST_F(VaultChangeTest, ARefusedChangeNeitherSavesNorTouchesTheSession) {
  testing::FaultInjectingFileOperations files;
  auto result = change_vault(*session, files, random, [](VaultData& data) -> Result<void> {
    data.entries.clear();
    return AppError::message("Kategorija nerasta");
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(error_text(result.error()), "Kategorija nerasta");
  EXPECT_EQ(session->vault_data.entries.size(), 1u);
  EXPECT_EQ(files.calls(testing::FileStep::Create), 0);
}

TEST(EntryEditingTest, PasswordChangeTimeFollowsThePassword) {
  VaultData data = testing::marked_data("t");
  const Uuid category = data.categories.front().id;
  const Uuid id = data.entries.front().id;
  data.entries.front().password_changed_at.reset();
  FixedClock clock;
  OsRandomSource random;
  auto edit = [&](std::string_view password) {
    EntryInput input;
    input.id = id;
    input.title = SecretText("  Bank ");
    input.password = SecretText(password);
    input.category_id = category;
    return apply_entry_input(data, std::move(input), clock, random);
  };
  // The same password as stored keeps "none"; a new one stamps the command's time; empty clears.
  ASSERT_TRUE(edit("correct horse battery staple").ok());
  EXPECT_FALSE(data.entries.front().password_changed_at.has_value());
  EXPECT_EQ(data.entries.front().title.view(), "Bank");
  EXPECT_EQ(data.entries.front().updated_at, clock.time);
  clock.time.seconds += 10;
  ASSERT_TRUE(edit("new secret").ok());
  EXPECT_EQ(data.entries.front().password_changed_at, clock.time);
  const Timestamp changed = clock.time;
  clock.time.seconds += 10;
  ASSERT_TRUE(edit("new secret").ok());
  EXPECT_EQ(data.entries.front().password_changed_at, changed);
  EXPECT_EQ(data.entries.front().updated_at, clock.time);
  ASSERT_TRUE(edit("").ok());
  EXPECT_FALSE(data.entries.front().password_changed_at.has_value());

  // A new entry goes last with a fresh id and an empty envelope.
  EntryInput fresh;
  fresh.title = SecretText("New");
  fresh.password = SecretText("x");
  fresh.category_id = category;
  ASSERT_TRUE(apply_entry_input(data, std::move(fresh), clock, random).ok());
  ASSERT_EQ(data.entries.size(), 2u);
  EXPECT_NE(data.entries.back().id, id);
  EXPECT_EQ(data.entries.back().password_changed_at, clock.time);
  EXPECT_TRUE(data.entries.back().extensions.namespaces.empty());
}

TEST(EntryEditingTest, UpdateKeepsPositionAndExtensions) {
  VaultData data = testing::marked_data("first");
  Entry second = data.entries.front().clone();
  second.id = testing::fixed_uuid(77);
  second.extensions.namespaces.emplace_back("org.example",
                                            VersionedExtension{3, json::Value::string("z")});
  data.entries.push_back(std::move(second));
  data.entries.push_back(data.entries.front().clone());
  data.entries.back().id = testing::fixed_uuid(99);
  FixedClock clock;
  OsRandomSource random;
  EntryInput input;
  input.id = testing::fixed_uuid(77);
  input.title = SecretText("renamed");
  input.category_id = data.categories.front().id;
  ASSERT_TRUE(apply_entry_input(data, std::move(input), clock, random).ok());
  ASSERT_EQ(data.entries.size(), 3u);
  EXPECT_EQ(data.entries[1].title.view(), "renamed");
  ASSERT_EQ(data.entries[1].extensions.namespaces.size(), 1u);
  EXPECT_EQ(data.entries[1].extensions.namespaces[0].second.schema_version, 3u);
}

}  // namespace
}  // namespace kelvora::vault
