#include "vault/entry_parts_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vault/vault_records_json.h"

namespace kelvora::vault {
namespace {

constexpr std::string_view kCat = "67e55044-10b1-426f-9247-bb680e5fe0c8";

std::string entry_id(std::size_t i) {
  char id[64];
  std::snprintf(id, sizeof id, "0f8fad5b-d9cb-469f-a165-%012zx", i & 0xffffffffffffu);
  return id;
}

// Entries of every kind the reader takes, including texts and extension data that hold the
// byte sequence the cuts are guessed from, so that some guesses fall inside a string or inside
// an entry's extension data.
std::string entry_text(std::size_t i) {
  const std::string id = entry_id(i);
  if (i % 5 == 3) {
    return R"([")" + id + R"(","T","u","p","w","n",")" + std::string(kCat) +
           R"(","","2025-03-01T09:30:00Z"])";
  }
  std::string notes = "n" + std::to_string(i);
  if (i % 5 == 1) notes = "},{";
  std::string title = i % 7 == 0 ? R"(\u00e9\ud83d\ude00 )" : "T";
  std::string text = R"({"id":")" + id + R"(","title":")" + title + std::to_string(i) +
                     R"(","username":"u\"q\\","password":"p)" + std::to_string(i * 31) +
                     R"(","url":"w","notes":")" + notes + R"(","categoryId":")" +
                     std::string(kCat) + R"(","totpSecret":"","updatedAt":"2025-03-01T09:30:00Z")";
  if (i % 3 == 0) text += R"(,"passwordChangedAt":null)";
  if (i % 5 == 2) {
    text +=
        R"(,"extensions":{"schemaVersion":1,"namespaces":{"x":{"data":[{"a":1},{"b":"},{\""}]}}})";
  }
  return text + "}";
}

std::string vault_text(std::size_t entries, std::string_view after_entries = "") {
  std::string text = R"({"schemaVersion":1,"categories":[{"id":")" + std::string(kCat) +
                     R"(","name":"Bankai"}],"entries":[)";
  for (std::size_t i = 0; i < entries; ++i) {
    if (i != 0) text += ',';
    text += entry_text(i);
  }
  return text + "]" + std::string(after_entries) + "}";
}

// What a reading gave: the records written back compactly, or the error with its position.
std::string outcome(Result<VaultData> read) {
  if (read.ok()) return std::string(write_vault_data_json(*read, json::Layout::Compact).view());
  return "error " + std::string(read.error().payload()) + " at " +
         std::to_string(read.error().line()) + ":" + std::to_string(read.error().column());
}

std::string one_pass(std::string_view text) {
  return outcome(read_vault_data_json(text, EntrySplit{1, 1}));
}

TEST(EntryPartsReader, PartsGiveTheRecordsOfOnePass) {
  // A few entries may have every cut guessed inside a string or extension data: then only the
  // first part is read, up to the ']'.
  const struct {
    std::size_t entries;
    std::string after;
    std::size_t least_parts;
  } cases[] = {
      {40, "", 2},
      {40, R"(,"extensions":{"namespaces":{"y":{"data":[{"c":1},{"d":2},{"e":3}]}}})", 2},
      {3, "", 1},
      {2, "", 2},
  };
  for (const auto& c : cases) {
    const std::string text = vault_text(c.entries, c.after);
    const std::string expected = one_pass(text);
    ASSERT_EQ(expected.rfind("error", 0), std::string::npos) << expected;
    for (const std::size_t parts : {2, 3, 4, 7, 16}) {
      std::size_t used = 0;
      EXPECT_EQ(outcome(read_vault_data_json(text, EntrySplit{parts, 1}, &used)), expected)
          << parts << " parts";
      // Guesses inside strings and extension data are passed over, the rest are read side by side.
      EXPECT_GE(used, c.least_parts) << c.entries << " entries, " << parts << " parts";
      EXPECT_LE(used, parts);
    }
  }
  // The whole list in one part: the cuts are guesses, and a text with none is read in one pass.
  std::size_t used = 7;
  const std::string indented =
      R"({"categories":[],"entries":[
  {"id":")" +
      entry_id(1) +
      R"(","title":"","username":"","password":"","url":"","notes":"","categoryId":")" +
      std::string(kCat) + R"(","totpSecret":"","updatedAt":"2025-03-01T09:30:00Z"} ]})";
  EXPECT_EQ(outcome(read_vault_data_json(indented, EntrySplit{4, 1}, &used)), one_pass(indented));
  EXPECT_EQ(used, 0u);
}

TEST(EntryPartsReader, SmallTextsAndChecksAreReadInOnePass) {
  const std::string text = vault_text(40);
  std::size_t used = 7;
  ASSERT_TRUE(read_vault_data_json(text, EntrySplit{4, text.size()}, &used).ok());
  EXPECT_EQ(used, 0u);
  ASSERT_TRUE(read_vault_data_json(text, EntrySplit{4, text.size() / 4}, &used).ok());
  EXPECT_GE(used, 2u);
}

TEST(EntryPartsReader, AListReadByThreadsStartedAheadGivesTheRecordsOfOnePass) {
  const std::string text = vault_text(40);
  const std::string expected = one_pass(text);
  for (const std::size_t threads : {0, 1, 3, 6}) {
    PartThreads started(threads);
    std::size_t used = 0;
    EXPECT_EQ(outcome(read_vault_data_json(text, EntrySplit{4, 1, &started}, &used)), expected)
        << threads << " threads";
    // No more parts than the started threads and the caller read.
    EXPECT_LE(used, std::min<std::size_t>(4, threads + 1)) << threads << " threads";
    if (threads != 0) {
      EXPECT_GE(used, 2u) << threads << " threads";
    }
  }
}

// Every error, in the middle of a part and at and around each cut, comes out with the message
// and position of the one-pass reading.
TEST(EntryPartsReader, ErrorsAnywhereAreThoseOfOnePass) {
  const std::string base = vault_text(24);
  std::vector<std::size_t> places;
  for (std::size_t at = base.find("},{\""); at != std::string::npos;
       at = base.find("},{\"", at + 1)) {
    for (std::size_t d = 0; d < 5; ++d) {
      if (at + d >= 2) places.push_back(at + d - 2);
    }
  }
  for (std::size_t at = 0; at < base.size(); at += 241) places.push_back(at);
  std::size_t failures = 0;
  for (const std::size_t at : places) {
    if (at >= base.size()) continue;
    std::vector<std::string> variants{base.substr(0, at)};
    for (const char c : {'x', '"', '}', ','}) {
      std::string changed = base;
      changed[at] = c;
      variants.push_back(std::move(changed));
    }
    for (const std::string& text : variants) {
      const std::string expected = one_pass(text);
      if (expected.rfind("error", 0) == 0) ++failures;
      for (const std::size_t parts : {2, 5}) {
        ASSERT_EQ(outcome(read_vault_data_json(text, EntrySplit{parts, 1})), expected)
            << parts << " parts, byte " << at << " of:\n"
            << text;
      }
    }
  }
  // The table holds errors of many kinds, not only texts that read.
  EXPECT_GT(failures, places.size() * 3);
}

}  // namespace
}  // namespace kelvora::vault
